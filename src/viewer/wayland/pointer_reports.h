#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "window_rules/pointer_input.h"
#include "playback/input_event.h"

namespace velmo {

// A Wayland pointer's reports (enter, leave, motion, button), gathered until
// the compositor's frame event says they belong together, then handed to
// the pointer rules every front end shares. Positions in window pixels.
class PointerReports {
 public:
  // The pointer came onto one of the window's surfaces at (x, y): the
  // picture's, or another (libdecor's title bar serves itself).
  void Enter(bool on_picture, double x, double y);
  void Leave();
  void Motion(double x, double y);
  // A button (evdev code) went down or up, at `time` ms on the compositor's clock.
  void Button(std::uint32_t button, bool pressed, std::uint32_t time);
  // The reports since the last frame, as input events.
  void Frame(PointerRules& rules, std::deque<InputEvent>& queue);

 private:
  void At(double x, double y);

  bool inside_ = false;  // over the picture surface, or holding a press made there
  int x_ = 0, y_ = 0;    // window pixels
  bool moved_ = false;
  std::vector<std::pair<bool, std::uint32_t>> left_presses_;  // down?, time (ms), in order
  ClickCounter clicks_;
  int last_clicks_ = 0;  // the count of the last left press
};

}  // namespace velmo
