#include "viewer/wayland/pointer_reports.h"

#include <linux/input-event-codes.h>

#include <cmath>

namespace velmo {

void PointerReports::At(double x, double y) {
  // Whole window pixels, rounding down also left of and above the window.
  x_ = static_cast<int>(std::floor(x));
  y_ = static_cast<int>(std::floor(y));
  moved_ = true;
}

void PointerReports::Enter(bool on_picture, double x, double y) {
  inside_ = on_picture;
  if (inside_) At(x, y);
}

void PointerReports::Leave() { inside_ = false; }

void PointerReports::Motion(double x, double y) {
  // While a press made on the picture is held, the compositor keeps
  // reporting moves off the window, in the window's coordinates.
  if (inside_) At(x, y);
}

void PointerReports::Button(std::uint32_t button, bool pressed, std::uint32_t time) {
  if (inside_ && button == BTN_LEFT) left_presses_.emplace_back(pressed, time);
}

void PointerReports::Frame(PointerRules& rules, std::deque<InputEvent>& queue) {
  if (moved_) rules.Move(x_, y_, queue);
  moved_ = false;
  for (const auto& [pressed, time] : left_presses_) {
    if (pressed) last_clicks_ = clicks_.PressOnServerClock(time, x_, y_);
    rules.LeftButton(pressed, last_clicks_, x_, y_, queue);
  }
  left_presses_.clear();
}

}  // namespace velmo
