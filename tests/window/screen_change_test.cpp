// The X screen changing under the running program through RandR (a monitor
// plugged in or set to another resolution, a virtual machine's window
// resized): it plays on and its keys still steer it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/x/xorg_dummy_server.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

using testkit::XorgDummyServer;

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
  std::vector<std::vector<std::string>> xrandr;  // its runs' arguments, in turn
  std::pair<int, int> size;                      // the screen's after it
};

// The picture's top-left part on the screen, as width and height: all of
// it, or less where the screen shrank under the window, which stays where
// it was.
std::pair<int, int> PictureOnScreen(XClient& x, XWindowId window) {
  const Rect screen = x.Geometry(x.Connection().Root());
  const Rect client = x.Geometry(window);
  const int left = client.X + SurfaceBorder, top = client.Y + SurfaceBorder;
  return {std::min(VisibleWidth, screen.Width - left), std::min(VisibleHeight, screen.Height - top)};
}

// Starts the program on `display`, makes each change in turn and checks it
// plays and steers after each, by the part of its picture still on screen.
void ExpectPlaysAndSteersThrough(const std::string& display, const std::vector<Change>& changes) {
  XClient x(display);
  const FrameMatcher whole = WindowFrameMatcher();
  std::unique_ptr<FrameMatcher> part;  // for a picture partly off the screen
  VelmoSession velmo(display, x, whole);
  ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, velmo.Window(), "at the start"));
  for (const Change& change : changes) {
    const std::string when = "once the screen was " + change.what;
    for (const auto& arguments : change.xrandr) {
      ASSERT_TRUE(Xrandr(display, arguments)) << "xrandr could not make the screen " << change.what;
    }
    const Rect screen = x.Geometry(x.Connection().Root());
    ASSERT_EQ(std::pair(screen.Width, screen.Height), change.size) << when;
    ASSERT_TRUE(velmo.Process().Running()) << "velmo ended " << when;
    const auto [width, height] = PictureOnScreen(x, velmo.Window());
    ASSERT_GT(std::min(width, height), 0) << "the picture's corner went off the screen " << when;
    if (width == VisibleWidth && height == VisibleHeight) {
      velmo.ReadWith(whole);
    } else {
      part = std::make_unique<FrameMatcher>(WindowFrameMatcher(width, height));
      velmo.ReadWith(*part);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, velmo.Window(), when));
  }
}

// The screen divided into two monitors and whole again.
TEST(XScreenChange, PlaysOnAndKeepsItsKeysAsMonitorsComeAndGo) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  const XvfbServer server({"1280x1024x24", ""});
  ExpectPlaysAndSteersThrough(
      server.Display(),
      {
          {"two monitors", {{"--setmonitor", "left", "640/169x1024/271+0+0", "screen"}}, {1280, 1024}},
          {"two monitors", {{"--setmonitor", "right", "640/169x1024/271+640+0", "none"}}, {1280, 1024}},
          {"one monitor again", {{"--delmonitor", "right"}}, {1280, 1024}},
          {"one monitor again", {{"--delmonitor", "left"}}, {1280, 1024}},
      });
}

// Its output set to other modes, as a desktop's display settings do, on
// Xorg (Xvfb keeps its screen at the size it started at): the window,
// centred on the screen it started on, stays where it was. A smaller screen
// leaves part of it off the right and the bottom, where the picture's
// corner still shows and enough of it to tell every frame from the others
// (below about 450 rows of it, some frames look alike); a mode the driver
// lacks is added first, as a virtual machine's guest tools do.
TEST(XScreenChange, PlaysOnAndKeepsItsKeysAsTheScreenChangesSize) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  std::unique_ptr<XorgDummyServer> server;
  try {
    server = std::make_unique<XorgDummyServer>();
  } catch (const testkit::XorgUnavailable& unavailable) {
    GTEST_SKIP() << unavailable.what();
  }
  const std::string output = XorgDummyServer::Output();
  ExpectPlaysAndSteersThrough(
      server->Display(),
      {
          {"1024 x 768, the window partly off it", {{"--output", output, "--mode", "1024x768"}}, {1024, 768}},
          {"1000 x 700, smaller than the window",
           {{"--newmode", "1000x700", "56.26", "1000", "1040", "1144", "1288", "700", "703", "713", "728"},
            {"--addmode", output, "1000x700"},
            {"--output", output, "--mode", "1000x700"}},
           {1000, 700}},
          {"1920 x 1200, larger than at the start", {{"--output", output, "--mode", "1920x1200"}}, {1920, 1200}},
          {"1280 x 1024 again", {{"--output", output, "--mode", "1280x1024"}}, {1280, 1024}},
      });
}

}  // namespace
}  // namespace velmo::testing
