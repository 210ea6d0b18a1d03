#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo::bench {

// A viewer under measurement: started with exec, ended by its own quit key
// (waited for without polling) or killed when this goes.
class ViewerProcess {
 public:
  ViewerProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& log_path);
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  pid_t Pid() const { return pid_; }
  double StartedMs() const { return started_ms_; }

  // Blocks until the process is gone, up to `timeout_ms`; when it went, in
  // steady-clock milliseconds, or nothing if it still runs.
  std::optional<double> WaitGone(double timeout_ms);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool gone_ = false;
  double started_ms_ = 0;
};

// Nanoseconds a process has run on any core, all its threads together:
// utime + stime in clock ticks of 10 ms (what top shows), and the same run
// time as the scheduler counts it to the nanosecond (threads now alive).
struct CpuTime {
  double ticks_ns = 0;
  double exact_ns = 0;
};
CpuTime CpuOf(pid_t pid);

// Peak resident memory (VmHWM) and resident memory now (VmRSS), in bytes.
double PeakMemory(pid_t pid);
double ResidentMemory(pid_t pid);

}  // namespace velmo::bench
