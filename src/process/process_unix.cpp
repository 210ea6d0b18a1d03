#include "process/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmo {

void ReachTerminal() {}

void EndProgramNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void ReportError(std::string_view line) {
  std::fflush(stderr);
  // One write, so the line stays whole beside another process's output.
  const std::string text = "velmo: " + std::string(line) + "\n";
  [[maybe_unused]] const auto written = write(STDERR_FILENO, text.data(), text.size());
}

void EndProgramSaying(std::string_view line, int status) {
  ReportError(line);
  EndProgramNow(status);
}

}  // namespace velmo
