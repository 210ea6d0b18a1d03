#include "window_rules/pace_log.h"

#include <cstdlib>

namespace velmo {

PaceLog::PaceLog() {
  const char* path = std::getenv("VELMO_PACE_LOG");
  if (path == nullptr || *path == '\0') return;
  // Buffered: at the fastest pace the loop steps thousands of times a second.
  // The program's quick end flushes every stream.
  file_.reset(std::fopen(path, "w"));
}

}  // namespace velmo
