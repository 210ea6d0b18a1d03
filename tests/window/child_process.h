#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmo::testing {

// A program started by a test, stopped (if still running) when this goes.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> env;  // NAME=value entries; replaces the environment
    std::string cwd;               // working folder; empty keeps ours
    std::string stderr_path;       // where its error output goes; empty keeps ours
  };

  ChildProcess(const std::string& path, const std::vector<std::string>& args, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();

  // The wait status once it has ended within `timeout`; nothing if it still runs.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

  // Sends a signal and waits for the end.
  void Stop(int signal_number);

  // Holds the program still (SIGSTOP) until Thaw, returning once it has stopped.
  void Freeze();
  void Thaw();

  // Its resident memory (VmRSS) in KiB; nothing once it has ended.
  std::optional<long> ResidentKiB();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// "exited with status 1", "killed by signal 11 (core dumped)", ...
std::string DescribeWaitStatus(int status);

// The environment of this process plus or minus some entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& unset = {});

}  // namespace velmo::testing
