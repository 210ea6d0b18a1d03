#pragma once

#include <chrono>
#include <optional>

#include "playback/input_event.h"

namespace velmo {

// What playback needs from the window: a store of frames to show, queued
// input, and a timed wait. Each front end's window implements it (SDL's on
// X and Windows, Wayland's, the page's); tests use a fake.
class ViewerPort {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ViewerPort() = default;

  // Fills store slot `slot` with the picture of its built-in frame.
  virtual void LoadFrame(int slot) = 0;

  // Makes store slot `slot` the picture on screen.
  virtual void ShowFrame(int slot) = 0;

  // The slot the next iteration will show unless input changes it: a hint
  // that lets the window get that picture ready during the pause. What is
  // on screen changes only through ShowFrame.
  virtual void ExpectFrame(int /*slot*/) {}

  // The next queued input event, without waiting. Repaints are served on the way.
  virtual std::optional<InputEvent> PollEvent() = 0;

  // The next input event arriving before `deadline`, sleeping until one does;
  // nothing once the deadline has come. Repaints are served on the way.
  virtual std::optional<InputEvent> WaitEvent(Clock::time_point deadline) = 0;

  virtual Clock::time_point Now() = 0;
};

}  // namespace velmo
