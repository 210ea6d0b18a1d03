#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "viewer/x11/x_monitors.h"

namespace velmo {

void PrintTo(const RootRect& r, std::ostream* out) {
  *out << r.Width << "x" << r.Height << "+" << r.X << "+" << r.Y;
}

namespace {

// Two 1920 x 1080 monitors side by side, and the screen they make.
constexpr RootRect Left{0, 0, 1920, 1080};
constexpr RootRect Right{1920, 0, 1920, 1080};
constexpr RootRect BothSideBySide{0, 0, 3840, 1080};

struct Case {
  std::string name;
  MonitorLayout layout;
  std::optional<RootRect> work_area;
  RootRect screen;
  RootRect opens_in;
};

TEST(OpeningArea, OneMonitorOfSeveralAndItsPartOfTheWorkArea) {
  const RootPoint on_left{400, 300}, on_right{2500, 700};
  const RootRect small{1920, 0, 800, 600};
  const RootRect low{1920, 0, 1280, 720};
  const RootRect top{0, 0, 1920, 1080}, bottom{0, 1080, 1920, 1080};
  const Case cases[] = {
      {"the pointer on the second", {{Left, Right}, -1, on_right}, {}, BothSideBySide, Right},
      {"the pointer on the first", {{Left, Right}, 1, on_left}, {}, BothSideBySide, Left},
      {"the pointer on the seam belongs to the right", {{Left, Right}, -1, RootPoint{1920, 0}}, {}, BothSideBySide,
       Right},
      {"the pointer unread: the first", {{Left, Right}, -1, {}}, {}, BothSideBySide, Left},
      {"the pointer unread: the primary, not first", {{Left, Right}, 1, {}}, {}, BothSideBySide, Right},
      {"the pointer between monitors of other heights: the primary", {{Left, low}, 1, RootPoint{2500, 900}}, {},
       {0, 0, 3200, 1080}, low},
      {"a work area spanning both, a panel along the top", {{Left, Right}, 0, on_right}, RootRect{0, 30, 3840, 1050},
       BothSideBySide, {1920, 30, 1920, 1050}},
      {"a work area reaching beyond the screen", {{Left, Right}, -1, on_left}, RootRect{-100, 24, 5000, 2000},
       BothSideBySide, {0, 24, 1920, 1056}},
      {"a work area of the first monitor alone says nothing of the second", {{Left, Right}, -1, on_right},
       RootRect{0, 24, 1920, 1056}, BothSideBySide, Right},
      {"a monitor smaller than the window is still the pointer's", {{Left, small}, 0, RootPoint{2000, 100}}, {},
       {0, 0, 2720, 1080}, small},
      {"mirrored: the smaller, shown whole on both", {{Left, {0, 0, 1280, 1024}}, 0, RootPoint{100, 100}}, {},
       {0, 0, 1920, 1080}, {0, 0, 1280, 1024}},
      {"mirrored: the pointer beyond the smaller", {{Left, {0, 0, 1280, 1024}}, 1, RootPoint{1500, 100}}, {},
       {0, 0, 1920, 1080}, Left},
      {"stacked, a panel along the bottom", {{top, bottom}, 0, RootPoint{10, 1500}}, RootRect{0, 0, 1920, 2120},
       {0, 0, 1920, 2160}, {0, 1080, 1920, 1040}},
      {"a monitor partly off the screen: its part on it", {{Left, Right}, -1, RootPoint{2000, 10}}, {},
       {0, 0, 3000, 1080}, {1920, 0, 1080, 1080}},
      {"the primary off the screen: the first on it", {{{4000, 0, 800, 600}, Right}, 0, {}}, {}, BothSideBySide,
       Right},
      {"no monitors: the work area", {{}, -1, on_left}, RootRect{0, 24, 1280, 1000}, {0, 0, 1280, 1024},
       {0, 24, 1280, 1000}},
      {"no monitors, no work area: the screen", {{}, -1, {}}, {}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
      {"no monitors, a work area off the screen: the screen", {{}, -1, {}}, RootRect{2000, 0, 100, 100},
       {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseOpeningArea(c.layout, c.work_area, c.screen), c.opens_in) << c.name;
  }
}

}  // namespace
}  // namespace velmo
