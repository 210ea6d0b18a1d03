#include "viewer_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "screen_watch.h"

namespace velmo::bench {
namespace {

double StatusField(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::size_t length = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':') {
      return std::stod(line.substr(length + 1)) * 1024.0;  // given in kB
    }
  }
  return 0;
}

}  // namespace

ViewerProcess::ViewerProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                             const std::string& log_path) {
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> argp, envp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  for (auto& s : vars) envp.push_back(s.data());
  envp.push_back(nullptr);
  started_ms_ = NowMs();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, STDIN_FILENO);
    if (log >= 0) dup2(log, STDOUT_FILENO), dup2(log, STDERR_FILENO);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ViewerProcess::~ViewerProcess() {
  if (!gone_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

std::optional<double> ViewerProcess::WaitGone(double timeout_ms) {
  if (gone_) return std::nullopt;
  // The process descriptor becomes readable the moment the process ends.
  pollfd fd{pidfd_, POLLIN, 0};
  if (pidfd_ >= 0 && poll(&fd, 1, static_cast<int>(timeout_ms)) <= 0) return std::nullopt;
  const double at = NowMs();
  int status = 0;
  if (waitpid(pid_, &status, pidfd_ >= 0 ? 0 : WNOHANG) != pid_) return std::nullopt;
  gone_ = true;
  return at;
}

CpuTime CpuOf(pid_t pid) {
  CpuTime cpu;
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream stat(base + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close_paren = text.rfind(')');
  if (close_paren != std::string::npos) {
    std::istringstream fields(text.substr(close_paren + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) {
        stime = std::stod(field);
        break;
      }
    }
    cpu.ticks_ns = (utime + stime) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  if (DIR* tasks = opendir((base + "/task").c_str())) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream sched(base + "/task/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (sched >> ns) cpu.exact_ns += ns;
    }
    closedir(tasks);
  }
  return cpu;
}

double PeakMemory(pid_t pid) { return StatusField(pid, "VmHWM"); }
double ResidentMemory(pid_t pid) { return StatusField(pid, "VmRSS"); }

}  // namespace velmo::bench
