#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "kit/program/child_process.h"
#include "kit/program/pace_log_lines.h"

namespace velmo::testing {

// The program's pace log (VELMO_PACE_LOG), for tests that ask the program
// what it did and in what order rather than time it from outside.
using testkit::PaceLine;

class PaceLogFile {
 public:
  // A path of this test process's own; the file goes with the object.
  PaceLogFile();
  ~PaceLogFile();
  PaceLogFile(const PaceLogFile&) = delete;
  PaceLogFile& operator=(const PaceLogFile&) = delete;

  // The variable that makes the program write it.
  std::string Variable() const { return "VELMO_PACE_LOG=" + path_; }
  // Its lines, whole once the program has ended.
  std::vector<PaceLine> Read() const;

 private:
  std::string path_;
};

// Why the program's end was not within the pause it was in: the time from
// its last step to its end, against `pause_s`, the pause after that step;
// empty when it was. Where it logged no end, says so.
std::string EndedOutsideItsPause(const std::vector<PaceLine>& lines, double pause_s);

// Holds the program still (SIGSTOP) for `stopped`, then continues it
// (SIGCONT); returns when it was continued, on the pace log's clock.
double StopAndContinue(testkit::ChildProcess& process, std::chrono::milliseconds stopped);

// Why the steps that fell due while the program was stopped, at one step a
// `pause_s`, did not come at once when it was continued at `continued_s`:
// in one line of several steps, before the step after them was due (by the
// program's own steps before the stop). Empty when they did. A wait for a
// length of time started afresh on continuing makes them late.
std::string StepsDueWhileStoppedLate(const std::vector<PaceLine>& lines, double continued_s, double pause_s);

}  // namespace velmo::testing
