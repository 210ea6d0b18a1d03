#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmo::testkit {

// Milliseconds on the steady clock.
double NowMs();

// A user account to run a process as.
struct RunAs {
  uid_t Uid = 0;
  gid_t Gid = 0;
};

// A program started by a test or the benchmark; killed (if still running)
// and reaped when this goes. Its end is waited for without polling.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> Env;              // NAME=value entries; replaces the environment (empty: ours)
    std::string Cwd;                           // working folder; empty keeps ours
    std::string StdoutPath;                    // where its output goes; empty keeps ours
    std::string StderrPath;                    // where its error output goes; empty keeps ours
    bool Append = false;                       // add to those files instead of starting them afresh
    std::optional<RunAs> User = std::nullopt;  // another account to run it as (we are root); none: ours
  };

  // `argv[0]` is looked up in PATH unless it names a path. Input comes from /dev/null.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // When it was started, in NowMs() terms.
  double StartedMs() const { return started_ms_; }
  bool Running();

  // The wait status once it has ended within `timeout`; nothing if it still runs.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // When it ended (NowMs()), once WaitExit has seen it end.
  std::optional<double> EndedMs() const { return ended_ms_; }

  // Sends a signal and waits for the end.
  void Stop(int signal_number);

  // Holds the program still (SIGSTOP) until Thaw, returning once it has
  // stopped. Reads /proc: a native child only.
  void Freeze();
  void Thaw();

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the process has ended
  double started_ms_ = 0;
  std::optional<int> status_;
  std::optional<double> ended_ms_;
};

// "exited with status 1", "killed by signal 11 (core dumped)", ...
std::string DescribeWaitStatus(int status);

// The environment of this process plus or minus some entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset = {});

}  // namespace velmo::testkit
