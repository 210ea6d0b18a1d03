// The X screen changing under the running program through RandR (a monitor
// plugged in or set to another resolution, a virtual machine's window
// resized): it plays on and its keys still steer it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "velmo_session.h"

namespace velmo::testing {
namespace {

// Runs xrandr on `display` with `arguments`; true where the server took them.
bool Xrandr(const std::string& display, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xrandr", "--display", display};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess xrandr(argv, {EnvironmentWith({}), {}, "/dev/null", "/dev/null"});
  const auto status = xrandr.WaitExit(milliseconds(10000));
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// A RandR change the X server makes.
struct Change {
  std::string what;
  std::vector<std::string> arguments;  // xrandr's
  std::pair<int, int> size;            // the screen's after it
};

// Starts the program, makes each change in turn and checks it plays and
// steers after each. Skips where the server cannot make a change of size.
void ExpectPlaysAndSteersThrough(const std::vector<Change>& changes) {
  XvfbServer server({"1280x1024x24", ""});
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  VelmoSession velmo(server.Display(), x, matcher);
  ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, velmo.Window(), "at the start"));
  for (const Change& change : changes) {
    const std::string when = "once the screen was " + change.what;
    if (!Xrandr(server.Display(), change.arguments)) {
      // Debian 12's Xvfb (xorg 21.1.7) has one mode, its starting size, and
      // keeps its screen at that size.
      if (change.arguments.front() == "--fb") {
        GTEST_SKIP() << "screen size: not on this release: its Xvfb keeps the screen at the size it started at";
      }
      FAIL() << "xrandr could not make the screen " << change.what;
    }
    const Rect screen = x.Geometry(x.Connection().Root());
    ASSERT_EQ(std::pair(screen.Width, screen.Height), change.size) << when;
    ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, velmo.Window(), when));
  }
}

// The screen divided into two monitors and whole again.
TEST(XScreenChange, PlaysOnAndKeepsItsKeysAsMonitorsComeAndGo) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  ExpectPlaysAndSteersThrough({
      {"two monitors", {"--setmonitor", "left", "640/169x1024/271+0+0", "screen"}, {1280, 1024}},
      {"two monitors", {"--setmonitor", "right", "640/169x1024/271+640+0", "none"}, {1280, 1024}},
      {"one monitor again", {"--delmonitor", "right"}, {1280, 1024}},
      {"one monitor again", {"--delmonitor", "left"}, {1280, 1024}},
  });
}

// Smaller, then as it was, the window on it whole. Xvfb's screen may
// shrink below the size it started at and grow back, no further.
TEST(XScreenChange, PlaysOnAndKeepsItsKeysAsTheScreenChangesSize) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  ExpectPlaysAndSteersThrough({
      {"1100 x 800", {"--fb", "1100x800"}, {1100, 800}},
      {"1280 x 1024 again", {"--fb", "1280x1024"}, {1280, 1024}},
  });
}

}  // namespace
}  // namespace velmo::testing
