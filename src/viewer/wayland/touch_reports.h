#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "window_rules/pointer_input.h"
#include "playback/input_event.h"

namespace velmo {

// A Wayland touch screen's reports, taken as the pointer, as the page takes
// a finger: the first finger down on the picture is the pointer arriving
// there and the left button pressed, its moves are the pointer's (off the
// window too, as a held button's are), lifting it is the release. A finger
// that wanders farther than a tap may lifts with no click: it dragged. Other
// fingers while it is down count for nothing. Reports are gathered until the
// compositor's frame event, then handed to the pointer rules every front end
// shares. Positions in window pixels.
class TouchReports {
 public:
  // Finger `id` came down at (x, y), on the picture's surface or another
  // of ours (libdecor's title bar serves itself), at `time` ms on the
  // compositor's clock.
  void Down(std::int32_t id, bool on_picture, double x, double y, std::uint32_t time);
  void Motion(std::int32_t id, double x, double y);
  void Up(std::int32_t id);
  // The compositor took the touch for itself (a gesture of its own): the
  // finger is forgotten, with no click, and its press counts toward no
  // double tap.
  void Cancel();
  // The reports since the last frame, as input events.
  void Frame(PointerRules& rules, std::deque<InputEvent>& queue);

 private:
  void At(double x, double y);

  std::optional<std::int32_t> finger_;  // the one that steers, while down
  int x_ = 0, y_ = 0;                   // window pixels
  int down_x_ = 0, down_y_ = 0;         // where it landed
  bool dragged_ = false;                // wandered farther than a tap may
  bool moved_ = false;
  std::vector<std::pair<bool, std::uint32_t>> presses_;  // down?, time (ms), in order
  ClickCounter taps_{DoubleTapRadius};
  int last_taps_ = 0;  // the count of the last finger down
};

}  // namespace velmo
