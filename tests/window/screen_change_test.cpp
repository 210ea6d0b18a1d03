// The X screen changing size under the running program (RandR: a monitor
// set to another resolution, a virtual machine's window resized): it plays
// on and its keys still steer it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <utility>

#include "velmo_session.h"

namespace velmo::testing {
namespace {

// Sets the screen's size as xrandr does; true where the server took it.
bool SetScreenSize(const std::string& display, const std::string& size) {
  ChildProcess xrandr({"xrandr", "--display", display, "--fb", size},
                      {EnvironmentWith({}), {}, "/dev/null", "/dev/null"});
  const auto status = xrandr.WaitExit(milliseconds(10000));
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(XScreenSizeChange, PlaysOnAndKeepsItsKeysAsTheScreenChangesSize) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  // Xvfb's screen may shrink below the size it started at and grow back to
  // it, no further: smaller, then as it was. The window stays on it whole.
  XvfbServer server({"1280x1024x24", ""});
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  VelmoSession velmo(server.Display(), x, matcher);
  ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, velmo.Window(), "at the start"));
  struct Size {
    const char* text;
    int width, height;
  };
  for (const Size size : {Size{"1100x800", 1100, 800}, Size{"1280x1024", 1280, 1024}}) {
    const std::string when = std::string("once the screen was set to ") + size.text;
    ASSERT_TRUE(SetScreenSize(server.Display(), size.text)) << "xrandr --fb " << size.text << " failed";
    const Rect screen = x.Geometry(x.Connection().Root());
    ASSERT_EQ(std::pair(screen.width, screen.height), std::pair(size.width, size.height)) << when;
    ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, velmo.Window(), when));
  }
}

}  // namespace
}  // namespace velmo::testing
