#include "pace_log_file.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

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
    if (line.What == 's') last_step = &line;
    if (line.What != 'e') continue;
    if (last_step == nullptr) return "";  // ended before it played
    const double after_s = line.AtS - last_step->AtS;
    if (after_s < pause_s) return "";
    std::ostringstream why;
    why << "ended " << after_s << " s after its last step, not within the " << pause_s << " s pause after it";
    return why.str();
  }
  return "its pace log tells no end";
}

double StopAndContinue(testkit::ChildProcess& process, std::chrono::milliseconds stopped) {
  process.Freeze();
  std::this_thread::sleep_for(stopped);
  const double continued_s = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  process.Thaw();
  return continued_s;
}

std::string StepsDueWhileStoppedLate(const std::vector<PaceLine>& lines, double continued_s, double pause_s) {
  const PaceLine* before = nullptr;
  const PaceLine* after = nullptr;
  for (const PaceLine& line : lines) {
    if (line.What != 's') continue;
    if (line.AtS < continued_s) before = &line;
    if (line.AtS >= continued_s && after == nullptr) after = &line;
  }
  if (before == nullptr || after == nullptr) return "its pace log has no step before the stop and after it";
  // The step the program would make next after the continue, on the beat of
  // its steps before the stop.
  const double next_due_s = before->AtS + std::ceil((continued_s - before->AtS) / pause_s) * pause_s;
  std::ostringstream why;
  if (after->Count < 2) {
    why << "its first step after the continue was " << after->Count << " step, not the steps due while it was stopped";
  } else if (after->AtS >= next_due_s) {
    why << "the " << after->Count << " steps due while it was stopped came " << after->AtS - continued_s
        << " s after the continue, once the next step was due (" << next_due_s - continued_s << " s after it)";
  }
  return why.str();
}

}  // namespace velmo::testing
