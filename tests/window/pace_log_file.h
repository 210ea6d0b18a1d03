#pragma once

#include <string>
#include <vector>

#include "kit/pace_log_lines.h"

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

}  // namespace velmo::testing
