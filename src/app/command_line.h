#pragma once

#include <optional>

namespace velmo {

// Answers --help, --version and --licenses on standard output, as command-line programs
// do, before any display is touched: the status to end with. Nothing for any
// other command line, whose arguments the program ignores.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace velmo
