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
  std::vector<std::string> argv = Launcher;
  argv.push_back(other_path);
  return argv;
}

Setup Setup::FromEnvironment(const std::string& built_program) {
  Setup setup;
  auto words = SplitWords(Variable("VELMO_PROGRAM"));
  if (words.empty()) words.push_back(built_program);
  setup.Program.Path = words.back();
  words.pop_back();
  setup.Program.Launcher = words;
  setup.Program.Env = SplitWords(Variable("VELMO_PROGRAM_ENV"));
  const std::string native = Variable("VELMO_PROGRAM_NATIVE");
  setup.Program.Native = native.empty() ? setup.Program.Launcher.empty() : native == "1";
  if (const std::string screen = Variable("VELMO_XVFB_SCREEN"); !screen.empty()) setup.Server.Screen = screen;
  setup.Server.WithoutSharedMemory = Variable("VELMO_XVFB_SHARED_MEMORY") == "0";
  setup.Server.WindowManager = Variable("VELMO_WINDOW_MANAGER");
  setup.ExistingDisplay = Variable("VELMO_TEST_DISPLAY");
  setup.NativeOnly = Variable("VELMO_NATIVE_ONLY") == "1";
  return setup;
}

}  // namespace velmo::testkit
