#include <gtest/gtest.h>

#include "frontend/pointer_input.h"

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

}  // namespace
}  // namespace velmo
