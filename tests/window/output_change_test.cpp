// Screens that change under the running program, as a person's do: an
// output's scale set anew (a laptop docked, a setting changed), a monitor
// plugged in and one taken away. On sway nested in Xvfb, where each output
// is an X window of its own: swaymsg changes them, and closing an output's
// X window takes that output away as unplugging would (its wl_output goes).

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kit/compositor_servers.h"
#include "window_rules/picture_scale.h"
#include "sharp_picture.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

constexpr milliseconds kLong(10000);

// Skips the test where sway is missing.
#define VELMO_SKIP_UNLESS_SWAY()                                                  \
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();                                             \
  if (testkit::PackageVersion("sway").first == 0) GTEST_SKIP() << "sway is not installed"

// The scales one output goes through while the program runs, the first
// the one it starts at: up and down by whole steps. sway scales a buffer at
// another scale than its output's with a filter: a window still drawn
// for the scale before shows soft.
constexpr int kScales[] = {2, 1, 2};

TEST(WaylandOutputScaleChange, StaysSharpAsItsOutputsScaleChanges) {
  VELMO_SKIP_UNLESS_SWAY();
  XvfbServer server({"2560x2048x24", ""});
  testkit::SwayServer sway(server.Display(), 2400 / kScales[0], 1920 / kScales[0], kScales[0]);
  XClient x(server.Display());
  // The pointer at the output's far corner, off the window at every scale.
  const Rect output = x.Geometry(sway.OutputWindow());
  x.MovePointer(sway.OutputWindow(), output.width - 1, output.height - 1);
  ASSERT_TRUE(sway.Command("output * scale_filter linear"));
  ChildProcess velmo(ProgramArgvFor(sway),
                     {ProgramEnvironment(sway.ClientEnvironment(), {"DISPLAY"}), "", {}, {}, false, sway.ClientUser()});
  for (std::size_t i = 0; i < std::size(kScales); ++i) {
    const int scale = kScales[i];
    const std::string when = "at scale " + std::to_string(scale) + (i == 0 ? " from the start" : " set while it ran");
    if (i > 0) {
      ASSERT_TRUE(sway.Command("output * scale " + std::to_string(scale))) << when;
      // sway keeps a floating window where it was in logical pixels: at
      // twice the scale that is off the output.
      ASSERT_TRUE(sway.Command("[app_id=\"org.velmo.Velmo\"] move position center")) << when;
    }
    const NearestGrid grid(ClientWidth, ClientHeight, scale * ScaleDenominator);
    const SharpReading reading =
        ReadSharpPicture(x, sway.OutputWindow(), grid, std::chrono::steady_clock::now() + 3 * kLong);
    ASSERT_TRUE(reading.frame) << "no frame whole on the output " << when;
    EXPECT_EQ(reading.soft, 0) << "device pixels unlike the picture pixel they show " << when << ", of "
                               << reading.device_pixels;
    EXPECT_EQ(reading.changed, 0) << "picture pixels unlike frame " << *reading.frame << "'s " << when;
  }
  EXPECT_TRUE(velmo.Running()) << "it ended as its output's scale changed";
}

TEST(WaylandOutputsComeAndGo, KeepsPlayingAndItsKeysAsOutputsAreAddedAndTakenAway) {
  VELMO_SKIP_UNLESS_SWAY();
  // Room for two outputs side by side: an X window each.
  XvfbServer server({"2600x1024x24", ""});
  testkit::SwayServer sway(server.Display(), 1280, 960);
  XClient x(server.Display());
  const Rect first = x.Geometry(sway.OutputWindow());
  x.MovePointer(sway.OutputWindow(), first.width - 1, first.height - 1);
  const FrameMatcher matcher = WindowFrameMatcher();
  VelmoOptions options;
  options.compositor = &sway;
  VelmoSession velmo(server.Display(), x, matcher, std::move(options));
  ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, sway.OutputWindow(), "at the start"));

  // A second output, its X window moved beside the first's.
  ASSERT_TRUE(sway.Command("create_output"));
  XWindow added = 0;
  const auto give_up = std::chrono::steady_clock::now() + kLong;
  while (added == 0 && std::chrono::steady_clock::now() < give_up) {
    for (const auto& window : x.Connection().ViewableWindows(1)) {
      if (window.id != sway.OutputWindow()) added = window.id;
    }
    if (added == 0) std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_NE(added, XWindow{0}) << "sway made no second output";
  x.Move(added, first.width + 20, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, sway.OutputWindow(), "once an output was added"));

  // The output it is on goes: sway moves the window to the one that remains.
  x.RequestClose(sway.OutputWindow());
  ASSERT_NO_THROW(velmo.FindWindowInOutput(added)) << "not shown on the output that remained";
  ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(velmo, x, added, "once the output it was on went away"));
}

}  // namespace
}  // namespace velmo::testing
