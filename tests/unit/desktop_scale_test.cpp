#include "window_rules/desktop_scale.h"

#include <gtest/gtest.h>

#include <climits>

#include "window_rules/picture_scale.h"

namespace velmo {
namespace {

TEST(DesktopScale, WholeScalesFromTwiceTheUsualDensityUp) {
  struct Case {
    double dpi;
    int scale;
  };
  for (const Case c : {Case{0, 1}, Case{96, 1}, Case{144, 1}, Case{191.9, 1}, Case{192, 2}, Case{240, 2},
                       Case{288, 3}, Case{384, 4}, Case{100000, 8}, Case{-192, 1}}) {
    EXPECT_EQ(IntegerScaleForDpi(c.dpi), c.scale) << c.dpi;
  }
}

TEST(DesktopScale, GdkScaleTakesOnlyAWholeNumberFromOne) {
  EXPECT_EQ(ScaleFromGdkScale("2"), 2);
  EXPECT_EQ(ScaleFromGdkScale(" 3 "), 3);
  EXPECT_EQ(ScaleFromGdkScale("1"), 1);
  EXPECT_EQ(ScaleFromGdkScale("64"), 8);
  for (const char* ignored : {"", "0", "-2", "1.5", "2x", "two"}) EXPECT_EQ(ScaleFromGdkScale(ignored), std::nullopt) << ignored;
  EXPECT_EQ(ScaleFromGdkScale(nullptr), std::nullopt);
}

TEST(DesktopScale, XftDpiIsReadFromItsOwnLineAndTheLastOneCounts) {
  EXPECT_EQ(XftDpiFromResources("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"), 192);
  EXPECT_EQ(XftDpiFromResources("Xft.dpi: 96\r\nXft.dpi:  288  \n"), 288);
  EXPECT_EQ(XftDpiFromResources("Xft.dpi:\t144.5"), 144.5);
  for (const char* none : {"", "Xft.dpix:\t192\n", "*dpi:\t192\n", "Xft.dpi:\tlarge\n", "Xft.dpi:\n", "Xft.dpi 192\n"}) {
    EXPECT_EQ(XftDpiFromResources(none), std::nullopt) << none;
  }
}

TEST(PictureScale, ABlockOfDevicePixelsIsItsPicturePixel) {
  for (int scale : {1, 2, 3}) {
    for (const int x : {0, 2, 500, 1017, -1, -40}) {
      for (int d = 0; d < scale; ++d) {
        const PicturePoint block = ToPictureUnits(x * scale + d, x * scale + d, scale);
        const PicturePoint own = ToPictureUnits(x, x);
        EXPECT_EQ(block.X, own.X) << x << " at " << scale;
        EXPECT_EQ(block.Y, own.Y) << x << " at " << scale;
      }
    }
  }
  // Any int a dragged pointer may report.
  EXPECT_LT(ToPictureUnits(INT_MIN, INT_MIN, 2).X, 0);
  EXPECT_GT(ToPictureUnits(INT_MAX, INT_MAX, 2).Y, 0);
}

}  // namespace
}  // namespace velmo
