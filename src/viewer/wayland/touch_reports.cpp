#include "viewer/wayland/touch_reports.h"

#include <cmath>
#include <cstdlib>

namespace velmo {

void TouchReports::At(double x, double y) {
  // Whole window pixels, rounding down also left of and above the window.
  x_ = static_cast<int>(std::floor(x));
  y_ = static_cast<int>(std::floor(y));
  moved_ = true;
  if (std::abs(x_ - down_x_) > TapSlop || std::abs(y_ - down_y_) > TapSlop) dragged_ = true;
}

void TouchReports::Down(std::int32_t id, bool on_picture, double x, double y, std::uint32_t time) {
  if (finger_ || !on_picture) return;
  finger_ = id;
  down_x_ = static_cast<int>(std::floor(x));
  down_y_ = static_cast<int>(std::floor(y));
  dragged_ = false;
  At(x, y);
  presses_.emplace_back(true, time);
}

void TouchReports::Motion(std::int32_t id, double x, double y) {
  if (finger_ == id) At(x, y);
}

void TouchReports::Up(std::int32_t id) {
  if (finger_ != id) return;
  finger_.reset();
  // Lifting has no time of its own that counts: only presses are counted.
  presses_.emplace_back(false, 0);
}

void TouchReports::Cancel() {
  // The moves already given stay made; the press is no press at all.
  finger_.reset();
  presses_.clear();
  moved_ = false;
  taps_ = ClickCounter{DoubleTapRadius};
  last_taps_ = 0;
}

void TouchReports::Frame(PointerRules& rules, std::deque<InputEvent>& queue) {
  if (moved_) rules.Move(x_, y_, queue);
  moved_ = false;
  for (const auto& [pressed, time] : presses_) {
    if (pressed) {
      last_taps_ = taps_.PressOnServerClock(time, x_, y_);
      rules.LeftButton(true, last_taps_, x_, y_, queue);
    } else if (!dragged_) {
      rules.LeftButton(false, last_taps_, x_, y_, queue);
    }
  }
  presses_.clear();
}

}  // namespace velmo
