#include "kit/program/program_under_test.h"

#include <cstdlib>

namespace velmo::testkit {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::vector<std::string> ProgramUnderTest::ArgvFor(const std::string& other_path) const {
  std::vector<std::string> argv = launcher;
  argv.push_back(other_path);
  return argv;
}

Setup Setup::FromEnvironment(const std::string& built_program) {
  Setup setup;
  auto words = SplitWords(Variable("VELMO_PROGRAM"));
  if (words.empty()) words.push_back(built_program);
  setup.program.path = words.back();
  words.pop_back();
  setup.program.launcher = words;
  setup.program.env = SplitWords(Variable("VELMO_PROGRAM_ENV"));
  const std::string native = Variable("VELMO_PROGRAM_NATIVE");
  setup.program.native = native.empty() ? setup.program.launcher.empty() : native == "1";
  if (const std::string screen = Variable("VELMO_XVFB_SCREEN"); !screen.empty()) setup.server.screen = screen;
  setup.server.without_shared_memory = Variable("VELMO_XVFB_SHARED_MEMORY") == "0";
  setup.server.window_manager = Variable("VELMO_WINDOW_MANAGER");
  setup.existing_display = Variable("VELMO_TEST_DISPLAY");
  setup.native_only = Variable("VELMO_NATIVE_ONLY") == "1";
  return setup;
}

}  // namespace velmo::testkit
