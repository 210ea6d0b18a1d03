#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo::testkit {

// Figures the Linux kernel keeps of a process, read from /proc. They mean
// something only for a native Linux program (not, say, one run by a launcher).

// The fields of /proc/<pid>/stat after the command name: [0] is the state
// (field 3 of proc(5)), [11] utime, [12] stime. Empty once it has gone.
std::vector<std::string> StatFields(pid_t pid);

// Its state letter ('R', 'S', 'T', ...); 0 once it has gone.
char ProcessState(pid_t pid);

// A line of /proc/<pid>/status given in kB ("VmRSS", "VmHWM"), in KiB.
std::optional<long> StatusKiB(pid_t pid, const std::string& name);
inline std::optional<long> ResidentKiB(pid_t pid) { return StatusKiB(pid, "VmRSS"); }
inline std::optional<long> PeakResidentKiB(pid_t pid) { return StatusKiB(pid, "VmHWM"); }

// Nanoseconds a process has run on any core, all its threads together:
// utime + stime in clock ticks of 10 ms (what top shows), and the same run
// time as the scheduler counts it to the nanosecond (threads now alive).
struct CpuTime {
  double TicksNs = 0;
  double ExactNs = 0;
};
CpuTime CpuOf(pid_t pid);

// The processes `pid` has started that still run (of its main thread).
std::vector<pid_t> Children(pid_t pid);

}  // namespace velmo::testkit
