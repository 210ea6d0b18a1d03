#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "playback/input_event.h"

namespace velmo {

// What playback needs from the window: a store of frames to show, queued
// input, and a timed wait. Each front end's window implements it (X's,
// Wayland's, Windows', the page's); tests use a fake.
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

  // Whether pictures reach the screen only at its refreshes. Then, while the
  // loop only steps one way, it need not make every step when it comes: at
  // each refresh (and each event) it counts the steps the clock says have
  // passed and shows where they lead, through ShowSteps and WaitForScreen.
  virtual bool ShowsAtRefresh() const { return false; }

  // `steps` steps of the loop at once, the last landing on store slot
  // `slot`, which is shown as ShowFrame would.
  virtual void ShowSteps(int slot, std::int64_t /*steps*/) { ShowFrame(slot); }

  // The next queued input event, without waiting. Repaints are served on the way.
  virtual std::optional<InputEvent> PollEvent() = 0;

  // The next input event arriving before `deadline`, sleeping until one does;
  // nothing once the deadline has come. Repaints are served on the way.
  virtual std::optional<InputEvent> WaitEvent(Clock::time_point deadline) = 0;

  // The loop has ended: a handler asked it to.
  virtual void LoopEnded() {}

  // The loop is at rest (paused, or stepped in scrub mode): the picture
  // shown stays until input comes.
  virtual void Resting() {}

  // Like WaitEvent, but also ends, with nothing, as soon as the screen can
  // take a new picture: at once if it can now.
  virtual std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) { return WaitEvent(deadline); }

  virtual Clock::time_point Now() = 0;
};

}  // namespace velmo
