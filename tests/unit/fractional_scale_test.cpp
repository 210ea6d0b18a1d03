#include "window_rules/fractional_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "window_rules/picture_scale.h"

namespace velmo {
namespace {

// Along both axes of the window: the window pixels tile the device pixels
// in order, each shown by the device pixels of its span and by no others;
// from a scale of 1 up every window pixel is shown, in runs of two lengths
// at most one apart (1 and 2 at 1.5, all 2 at 2).
TEST(NearestAxis, WindowPixelsTileTheDevicePixelsInEvenRuns) {
  struct Case {
    int scale;  // 120ths
    int width, height;  // device pixels of the 1018 x 736 window
    int shortest, longest;
  };
  for (const Case c : {Case{150, 1273, 920, 1, 2}, Case{180, 1527, 1104, 1, 2}, Case{210, 1782, 1288, 1, 2},
                       Case{240, 2036, 1472, 2, 2}, Case{90, 764, 552, 0, 1}}) {
    for (const auto& [length, device] : {std::pair{ClientWidth, c.width}, std::pair{ClientHeight, c.height}}) {
      const NearestAxis axis(length, c.scale);
      ASSERT_EQ(axis.Device(), device) << c.scale;
      ASSERT_EQ(DeviceLength(length, c.scale), device) << c.scale;
      int next = 0, shortest = device, longest = 0;
      for (int x = 0; x < length; ++x) {
        const auto [first, end] = axis.Span(x, x + 1);
        ASSERT_EQ(first, next) << "window pixel " << x << " at " << c.scale;
        for (int d = first; d < end; ++d) ASSERT_EQ(axis.Source(d), x) << "device pixel " << d << " at " << c.scale;
        shortest = std::min(shortest, end - first), longest = std::max(longest, end - first);
        next = end;
      }
      EXPECT_EQ(next, device) << c.scale;
      EXPECT_EQ(shortest, c.shortest) << c.scale;
      EXPECT_EQ(longest, c.longest) << c.scale;
    }
  }
}

// The sunken edge's two lines each side and the picture between them land
// on the device pixels whose centres they hold: at 1.5 the outer line on
// the left is 1 device pixel wide, the inner one 2, the picture starts at 3.
TEST(NearestAxis, TheEdgeLinesLandWhereTheirWindowPixelsDo) {
  struct Case {
    int scale;
    std::pair<int, int> outer, inner, picture, inner_right, outer_right;  // device columns, end excluded
  };
  for (const Case& c : {Case{150, {0, 1}, {1, 2}, {2, 1270}, {1270, 1271}, {1271, 1273}},
                       Case{180, {0, 1}, {1, 3}, {3, 1524}, {1524, 1525}, {1525, 1527}},
                       Case{210, {0, 2}, {2, 3}, {3, 1778}, {1778, 1780}, {1780, 1782}},
                       Case{240, {0, 2}, {2, 4}, {4, 2032}, {2032, 2034}, {2034, 2036}}}) {
    const NearestAxis axis(ClientWidth, c.scale);
    EXPECT_EQ(axis.Span(0, 1), c.outer) << c.scale;
    EXPECT_EQ(axis.Span(1, SurfaceBorder), c.inner) << c.scale;
    EXPECT_EQ(axis.Span(SurfaceBorder, SurfaceBorder + DrawingWidth), c.picture) << c.scale;
    EXPECT_EQ(axis.Span(ClientWidth - 2, ClientWidth - 1), c.inner_right) << c.scale;
    EXPECT_EQ(axis.Span(ClientWidth - 1, ClientWidth), c.outer_right) << c.scale;
  }
}

}  // namespace
}  // namespace velmo
