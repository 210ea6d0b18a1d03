#include "pace_log_file.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <sstream>

namespace velmo::testing {

PaceLogFile::PaceLogFile() {
  static std::atomic<int> made{0};
  path_ = (std::filesystem::temp_directory_path() /
           ("velmo-pace-" + std::to_string(getpid()) + "-" + std::to_string(made++)))
              .string();
}

PaceLogFile::~PaceLogFile() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::vector<PaceLine> PaceLogFile::Read() const { return testkit::ReadPaceLog(path_); }

std::string EndedOutsideItsPause(const std::vector<PaceLine>& lines, double pause_s) {
  const PaceLine* last_step = nullptr;
  for (const PaceLine& line : lines) {
    if (line.what == 's') last_step = &line;
    if (line.what != 'e') continue;
    if (last_step == nullptr) return "";  // ended before it played
    const double after_s = line.at_s - last_step->at_s;
    if (after_s < pause_s) return "";
    std::ostringstream why;
    why << "ended " << after_s << " s after its last step, not within the " << pause_s << " s pause after it";
    return why.str();
  }
  return "its pace log tells no end";
}

}  // namespace velmo::testing
