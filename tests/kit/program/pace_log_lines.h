#pragma once

#include <string>
#include <vector>

namespace velmo::testkit {

// A line of the program's pace log (VELMO_PACE_LOG), as the window tests
// and the benchmark read it.
struct PaceLine {
  char What = 0;        // 's': steps, the last to a new picture; 'p': a picture sent; 'e': the loop ended
  double AtS = 0;       // on the monotonic clock the readers use too
  int Slot = 0;
  long long Count = 1;  // steps made at once
};

// Every line of the log at `path`; empty when there is none.
std::vector<PaceLine> ReadPaceLog(const std::string& path);

}  // namespace velmo::testkit
