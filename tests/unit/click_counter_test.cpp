#include <gtest/gtest.h>

#include <cstdint>

#include "window_rules/pointer_input.h"

namespace velmo {
namespace {

TEST(ClickCounter, CountsPressesCloseInTimeAndPlace) {
  struct Case {
    std::int64_t second_ms;
    int second_x, second_y;
    int count;
    const char* what;
  };
  const Case cases[] = {
      {300, 100, 100, 2, "same place, quickly"},
      {500, 104, 96, 2, "at the limits of time and radius"},
      {501, 100, 100, 1, "just too late"},
      {300, 105, 100, 1, "just too far right"},
      {300, 100, 95, 1, "just too far up"},
  };
  for (const Case& c : cases) {
    ClickCounter counter;
    EXPECT_EQ(counter.Press(1000, 100, 100), 1) << c.what;
    EXPECT_EQ(counter.Press(1000 + c.second_ms, c.second_x, c.second_y), c.count) << c.what;
  }
  // A third quick press counts on; the run starts anew after a pause.
  ClickCounter counter;
  counter.Press(0, 0, 0);
  counter.Press(100, 0, 0);
  EXPECT_EQ(counter.Press(200, 0, 0), 3);
  EXPECT_EQ(counter.Press(2000, 0, 0), 1);
}

// X and Wayland stamp presses with a 32-bit millisecond clock that wraps
// every 49.7 days; the page's clock never goes back.
TEST(ClickCounter, CountsServerTimesAcrossTheWrap) {
  struct Case {
    std::uint32_t first_ms, second_ms;
    int count;
    const char* what;
  };
  constexpr std::uint32_t Last = 0xFFFFFFFF;
  const Case cases[] = {
      {Last - 100, 199, 2, "300 ms apart, across the wrap"},
      {Last - 499, 0, 2, "500 ms apart, the wrap between"},
      {Last - 500, 0, 1, "501 ms apart, across the wrap"},
      {1000, Last - 1000, 1, "far apart, the second stamp the larger"},
      {100, 50, 1, "the second stamp a little earlier"},
  };
  for (const Case& c : cases) {
    ClickCounter counter;
    EXPECT_EQ(counter.PressOnServerClock(c.first_ms, 10, 10), 1) << c.what;
    EXPECT_EQ(counter.PressOnServerClock(c.second_ms, 10, 10), c.count) << c.what;
  }
  ClickCounter page;
  page.Press(5000, 10, 10);
  EXPECT_EQ(page.Press(4900, 10, 10), 1) << "a clock that went back";
}

}  // namespace
}  // namespace velmo
