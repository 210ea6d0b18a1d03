// The real program under a real window manager (openbox) on a screen
// smaller than its window, as on a small laptop panel or a projector.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

TEST(ViewerOnASmallScreen, OpensWithItsTitleBarAndThePicturesCornerOnScreen) {
  if (!TestSetup().Program.Native) {
    GTEST_SKIP() << "Windows, and Wine with it, shrinks a window larger than the screen to fit";
  }
  const XvfbServer server({"800x600x24", "openbox"});
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  VelmoSession velmo(server.Display(), x, matcher);
  const Rect client = x.Geometry(velmo.Window());
  EXPECT_EQ(client.Width, ClientWidth);
  EXPECT_EQ(client.Height, ClientHeight);
  // The frame the window manager put around it: the top-level window
  // that holds the client area.
  std::optional<testkit::WindowInfo> frame;
  for (const auto& window : x.Connection().ViewableWindows(1)) {
    const Rect& a = window.Area;
    if (a.X <= client.X && a.Y <= client.Y && a.X + a.Width >= client.X + client.Width &&
        a.Y + a.Height >= client.Y + client.Height) {
      frame = window;
    }
  }
  ASSERT_TRUE(frame) << "no window manager frame around the window";
  EXPECT_GE(frame->Area.X, 0);
  EXPECT_GE(frame->Area.Y, 0) << "the title bar starts above the screen";
  EXPECT_GT(client.Y, frame->Area.Y) << "no title bar above the client area";
  EXPECT_GE(client.X, 0);
  EXPECT_LT(client.Y + SurfaceBorder, 600) << "the picture's corner is below the screen";
  // The sunken edge's corner shows there once drawn: the window is drawn,
  // not just placed.
  const auto shows_corner = [&] {
    const auto corner = x.Grab(velmo.Window(), {0, 0, 2, 2});
    return corner && (corner->At(0, 0) & 0xFF) == static_cast<unsigned>(SunkenEdge[0].Grey) &&
           (corner->At(1, 1) & 0xFF) == static_cast<unsigned>(SunkenEdge[2].Grey);
  };
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(10000);
  while (!shows_corner() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(shows_corner()) << "the picture's corner is not drawn";
}

}  // namespace
}  // namespace velmo::testing
