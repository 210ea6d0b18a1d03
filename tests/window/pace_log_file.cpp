#include "pace_log_file.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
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

std::vector<PaceLine> PaceLogFile::Read() const {
  std::vector<PaceLine> lines;
  std::ifstream log(path_);
  for (std::string text; std::getline(log, text);) {
    std::istringstream in(text);
    PaceLine line;
    long long us = 0;
    if (!(in >> line.what >> us >> line.slot)) continue;
    if (!(in >> line.count)) line.count = 1;
    line.at_s = static_cast<double>(us) / 1e6;
    lines.push_back(line);
  }
  return lines;
}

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
