#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "playback/input_event.h"

namespace velmo {

// The pointer rules every window front end shares, whatever toolkit reports
// the pointer: positions in client-area pixels, the left button's presses
// with their click count.

// Two presses make a double-click only this close in time and place, as on
// desktops (a toolkit's own wider radius is meant for fingers and would quit
// when a click into scrub mode, a short scrub and a click out follow quickly).
inline constexpr double DoubleClickMilliseconds = 500;
inline constexpr int DoubleClickRadius = 4;
// A finger is less exact: a tap may land and wander this far (the page's
// slop) and still be a tap, and two taps this close are in one place.
inline constexpr int TapSlop = 10;
inline constexpr int DoubleTapRadius = TapSlop;

// Counts presses that follow each other within the double-click time and
// radius, for toolkits that do not count them: 1 for a press on its own, 2
// for the second of a double-click, and so on.
class ClickCounter {
 public:
  // Presses farther apart than `radius` pixels on either axis start a new run.
  ClickCounter() = default;
  explicit ClickCounter(int radius) : radius_(radius) {}

  // A press at `time_ms` on a clock that only goes forward, with fractions
  // where it has them (the page's). A clock that goes back starts a new run.
  int Press(double time_ms, int x, int y);
  // A press stamped by a display server's 32-bit millisecond clock (X's,
  // Wayland's), which wraps every 49.7 days: the time between two presses
  // is taken modulo 2^32, so two presses far apart never become a
  // double-click across the wrap.
  int PressOnServerClock(std::uint32_t time_ms, int x, int y);

 private:
  int Count(bool quick, int x, int y);

  int radius_ = DoubleClickRadius;
  int count_ = 0;
  double last_time_ = 0;
  std::uint32_t last_server_time_ = 0;
  int last_x_ = 0, last_y_ = 0;
};

// Turns pointer reports into input events: moves (a repeated position is no
// move) and the left button's presses and releases.
class PointerRules {
 public:
  // The pointer is at client pixel (x, y); outside the client area while a
  // press is held and dragged off the window.
  void Move(int x, int y, std::deque<InputEvent>& queue);

  // The left button went down or up at client pixel (x, y), as the
  // `clicks`-th press of a run (ClickCounter, or the toolkit's own count).
  // The second press of a double-click ends the program; its first press
  // and release have made a click already, as desktops deliver them. A press
  // dragged off the picture and released there is no click.
  void LeftButton(bool pressed, int clicks, int x, int y, std::deque<InputEvent>& queue);

  // The window shows each picture pixel as `scale` x `scale` of the pixels
  // the pointer is reported in.
  void SetScale(int scale) { scale_ = scale; }

 private:
  std::optional<std::pair<int, int>> last_;  // client position of the last move reported
  int scale_ = 1;
};

}  // namespace velmo
