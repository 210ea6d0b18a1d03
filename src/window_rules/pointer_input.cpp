#include "window_rules/pointer_input.h"

#include <cstdlib>

#include "window_rules/picture_scale.h"

namespace velmo {
namespace {

// The visible part of the picture surface is the whole client area, here
// `scale` pixels a picture pixel.
bool OnPicture(int x, int y, int scale) {
  return x >= 0 && y >= 0 && x < ClientWidth * scale && y < ClientHeight * scale;
}

}  // namespace

int ClickCounter::Press(double time_ms, int x, int y) {
  const double elapsed = time_ms - last_time_;
  last_time_ = time_ms;
  return Count(elapsed >= 0 && elapsed <= DoubleClickMilliseconds, x, y);
}

int ClickCounter::PressOnServerClock(std::uint32_t time_ms, int x, int y) {
  const std::uint32_t elapsed = time_ms - last_server_time_;  // modulo 2^32
  last_server_time_ = time_ms;
  return Count(elapsed <= DoubleClickMilliseconds, x, y);
}

int ClickCounter::Count(bool quick, int x, int y) {
  if (count_ == 0 || !quick || std::abs(x - last_x_) > radius_ || std::abs(y - last_y_) > radius_) {
    count_ = 0;
  }
  last_x_ = x;
  last_y_ = y;
  return ++count_;
}

void PointerRules::Move(int x, int y, std::deque<InputEvent>& queue) {
  // A pointer that leaves and comes back to the same place (as some toolkits
  // report a capture that starts late) has not moved: in scrub mode it must
  // not step.
  const std::pair<int, int> position{x, y};
  if (last_ == position) return;
  last_ = position;
  const PicturePoint at = ToPictureUnits(x, y, scale_);
  queue.push_back(PointerMove{at.X, at.Y});
}

void PointerRules::LeftButton(bool pressed, int clicks, int x, int y, std::deque<InputEvent>& queue) {
  if (pressed) {
    if (clicks % 2 == 0) queue.push_back(DoubleClick{});
  } else if (clicks % 2 == 1 && OnPicture(x, y, scale_)) {
    queue.push_back(Click{});
  }
}

}  // namespace velmo
