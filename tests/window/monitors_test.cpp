// The real program on a display of two monitors side by side, of other
// sizes: it opens whole on the one the pointer is on, centred there, never
// across the seam; with no window manager and under openbox alike.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

#include "velmo_session.h"

namespace velmo::testing {
namespace {

// A 1920 x 1080 monitor with a 1280 x 1024 one to its right: a 3200 x 1080 screen.
constexpr Rect Monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

std::string Describe(const Rect& r) {
  return std::to_string(r.Width) + "x" + std::to_string(r.Height) + "+" + std::to_string(r.X) + "+" +
         std::to_string(r.Y);
}

bool Holds(const Rect& outer, const Rect& inner) {
  return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height;
}

// The window manager ("" for none), and the monitor the pointer is on.
class ViewerOnTwoMonitors : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(ViewerOnTwoMonitors, OpensWholeAndCentredOnThePointersMonitor) {
  if (!TestSetup().Program.Native) GTEST_SKIP() << "the Windows window is placed by the monitors Wine reports";
  const auto& [window_manager, pointer_on] = GetParam();
  const XvfbServer server({"3200x1080x24", window_manager},
                          {"1920/508x1080/286+0+0", "1280/338x1024/270+1920+0"});
  XClient x(server.Display());
  const Rect monitor = Monitors[pointer_on];
  // Off the monitor's centre: where the window opens is not where the pointer is.
  x.MovePointerOnScreen(monitor.X + 100, monitor.Y + monitor.Height - 100);
  x.Connection().Sync();

  const FrameMatcher matcher = WindowFrameMatcher();
  VelmoSession velmo(server.Display(), x, matcher);
  const Rect client = x.Geometry(velmo.Window());
  ASSERT_EQ(client.Width, 1018);
  // What shows on the screen: the frame a window manager put around the
  // window (the top-level window that holds the client area), or the window.
  Rect shown = client;
  if (!window_manager.empty()) {
    std::optional<Rect> frame;
    for (const auto& window : x.Connection().ViewableWindows(1)) {
      if (Holds(window.Area, client) && window.Area.Width < 3200) frame = window.Area;
    }
    ASSERT_TRUE(frame) << "no window manager frame around the window";
    EXPECT_GT(client.Y, frame->Y) << "no title bar above the client area";
    shown = *frame;
  }
  EXPECT_TRUE(Holds(monitor, shown)) << Describe(shown) << " is not whole on the pointer's monitor "
                                     << Describe(monitor);
  // Centred: off by no more than the frame's title bar and edges.
  const int slack = 40;
  EXPECT_LE(std::abs(client.X + client.Width / 2 - (monitor.X + monitor.Width / 2)), slack) << Describe(client);
  EXPECT_LE(std::abs(client.Y + client.Height / 2 - (monitor.Y + monitor.Height / 2)), slack) << Describe(client);
}

INSTANTIATE_TEST_SUITE_P(
    NoWindowManagerAndOpenbox, ViewerOnTwoMonitors,
    ::testing::Combine(::testing::Values(std::string(), std::string("openbox")), ::testing::Values(0, 1)),
    [](const auto& info) {
      return (std::get<0>(info.param).empty() ? std::string("Alone") : std::string("UnderOpenbox")) +
             (std::get<1>(info.param) == 0 ? "PointerOnFirst" : "PointerOnSecond");
    });

}  // namespace
}  // namespace velmo::testing
