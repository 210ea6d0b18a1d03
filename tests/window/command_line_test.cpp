// --help, --version and --licenses on a terminal: answered on standard output with
// status 0, with or without a display, and no window.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/x/unused_display.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

struct Answer {
  int status = -1;
  std::string out;
};

Answer RunWith(const std::string& argument, const std::vector<std::string>& set) {
  const auto out = std::filesystem::temp_directory_path() / ("velmo-answer-" + std::to_string(getpid()));
  std::vector<std::string> argv = TestSetup().Program.Argv();
  argv.push_back(argument);
  Answer answer;
  {
    ChildProcess velmo(argv, {ProgramEnvironment(set, {"DISPLAY", "WAYLAND_DISPLAY"}), "", out.string(), "/dev/null"});
    const auto status = velmo.WaitExit(milliseconds(20000));
    if (status && WIFEXITED(*status)) answer.status = WEXITSTATUS(*status);
  }
  // A Windows program ends its lines as Windows does.
  for (const char c : FileText(out)) {
    if (c == '\n' && !answer.out.empty() && answer.out.back() == '\r') answer.out.pop_back();
    answer.out += c;
  }
  std::filesystem::remove(out);
  return answer;
}

class CommandLineTest : public XWindowTest {
 protected:
  // Displays to answer on: none (natively; a Windows program under Wine
  // needs Wine's display), one that does not answer, and the test's own.
  std::vector<std::vector<std::string>> Displays() const {
    std::vector<std::vector<std::string>> displays{{"DISPLAY=" + display_}};
    if (TestSetup().Program.Native) {
      displays.push_back({});
      displays.push_back({"DISPLAY=" + unanswered_.Name()});
    }
    return displays;
  }

  testkit::UnusedDisplay unanswered_;
};

TEST_F(CommandLineTest, HelpNamesTheKeysThePointerAndTheDisplay) {
  for (const auto& set : Displays()) {
    const Answer answer = RunWith("--help", set);
    const std::string where = set.empty() ? "no display" : set.front();
    EXPECT_EQ(answer.status, 0) << where;
    EXPECT_EQ(answer.out.rfind("Usage: velmo", 0), 0u) << where << ":\n" << answer.out;
    for (const char* part : {"Escape", "+ or ,", "scrub", "double-click", "Display:", "--version", "--licenses"}) {
      EXPECT_NE(answer.out.find(part), std::string::npos) << part << " in\n" << answer.out;
    }
  }
}

TEST_F(CommandLineTest, VersionIsTheProgramsOwn) {
  for (const auto& set : Displays()) {
    const Answer answer = RunWith("--version", set);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.out, "velmo " VELMO_VERSION "\n");
  }
}

// Every copy of the program carries the texts as they stand in the source
// tree, whole: the project's licence, then the libraries' notices.
TEST_F(CommandLineTest, LicensesAreTheProjectsThenTheLibrariesNotices) {
  const std::string expected =
      FileText(VELMO_SOURCE_DIR "/LICENSE") + "\n" + FileText(VELMO_SOURCE_DIR "/THIRD-PARTY-NOTICES.txt");
  ASSERT_NE(expected.find("MIT License"), std::string::npos);
  for (const auto& set : Displays()) {
    const Answer answer = RunWith("--licenses", set);
    const std::string where = set.empty() ? "no display" : set.front();
    EXPECT_EQ(answer.status, 0) << where;
    // The whole text would drown the report: where they part is enough.
    const auto parted = std::mismatch(expected.begin(), expected.end(), answer.out.begin(), answer.out.end());
    EXPECT_TRUE(answer.out == expected)
        << where << ": " << answer.out.size() << " bytes, " << expected.size() << " expected, the same up to byte "
        << (parted.first - expected.begin()) << ": \"" << std::string(parted.second, answer.out.end()).substr(0, 80) << "\"";
  }
}

}  // namespace
}  // namespace velmo::testing
