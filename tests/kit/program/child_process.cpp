#include "kit/program/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "kit/program/proc_stats.h"

extern char** environ;

namespace velmo::testkit {
namespace {

void Redirect(const std::string& path, int target, bool append) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd >= 0) dup2(fd, target);
}

}  // namespace

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  std::vector<std::string> args = argv, env = options.Env;
  std::vector<char*> argp, envp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  started_ms_ = NowMs();
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A test or benchmark killed before its destructors run (a timeout)
    // takes its servers and programs with it instead of leaving them behind.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(126);
    if (!options.Cwd.empty() && chdir(options.Cwd.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    // One file for both streams is opened once, so that they share its offset.
    if (!options.StdoutPath.empty() && options.StdoutPath == options.StderrPath) {
      Redirect(options.StdoutPath, STDOUT_FILENO, options.Append);
      dup2(STDOUT_FILENO, STDERR_FILENO);
    } else {
      Redirect(options.StdoutPath, STDOUT_FILENO, options.Append);
      Redirect(options.StderrPath, STDERR_FILENO, options.Append);
    }
    // Its files are opened as we are; then it becomes the other user.
    if (options.User && (setgroups(0, nullptr) != 0 || setgid(options.User->Gid) != 0 ||
                         setuid(options.User->Uid) != 0)) {
      _exit(126);
    }
    execvpe(argp[0], argp.data(), env.empty() ? environ : envp.data());
    _exit(127);
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
  if (Running()) Stop(SIGKILL);
  if (pidfd_ >= 0) close(pidfd_);
}

bool ChildProcess::Running() { return !WaitExit(std::chrono::milliseconds(0)).has_value(); }

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const double deadline = NowMs() + static_cast<double>(timeout.count());
  double woke = NowMs();
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      ended_ms_ = woke;
      return status_;
    }
    const double left = deadline - NowMs();
    if (left <= 0) return std::nullopt;
    if (pidfd_ >= 0) {
      // The process descriptor becomes readable the moment the process ends.
      pollfd fd{pidfd_, POLLIN, 0};
      poll(&fd, 1, std::max(1, static_cast<int>(std::ceil(left))));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    woke = NowMs();
  }
}

void ChildProcess::Stop(int signal_number) {
  if (status_) return;
  kill(pid_, signal_number);
  int status = 0;
  waitpid(pid_, &status, 0);
  status_ = status;
  ended_ms_ = NowMs();
}

void ChildProcess::Freeze() {
  kill(pid_, SIGSTOP);
  // The stop is asynchronous: wait until the kernel shows the process stopped.
  for (int tries = 0; tries < 5000; ++tries) {
    const char state = ProcessState(pid_);
    if (state == 0 || state == 'T' || state == 't' || state == 'Z') return;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void ChildProcess::Thaw() { kill(pid_, SIGCONT); }

std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
           (WCOREDUMP(status) ? ", core dumped)" : ")");
  }
  return "ended with wait status " + std::to_string(status);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset) {
  auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool drop = false;
    for (const auto& name : unset) drop = drop || named(entry, name);
    for (const auto& s : set) drop = drop || named(entry, s.substr(0, s.find('=')));
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

}  // namespace velmo::testkit
