#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "playback/viewer_port.h"
#include "viewer/common/wait_limit.h"
#include "viewer/common/window_pictures.h"

namespace velmo {

// What every native desktop window does the same way, written once: the
// pictures, which picture is shown and whether it still waits for the
// screen, when the screen can take the next, the waits for input and for the
// screen, the input queue, reading the connection at most once a
// millisecond between steps. A window system's window derives and supplies
// the steps below, which every system's window names alike.
class NativeWindow : public ViewerPort {
 public:
  void LoadFrame(int slot) override;
  void ShowFrame(int slot) override;
  bool ShowsAtRefresh() const override { return true; }
  void ShowSteps(int slot, std::int64_t steps) override;
  void LoopEnded() override { pictures_.Pace().Ended(shown_slot_); }
  void Resting() override { pictures_.Pace().Rested(shown_slot_); }
  void ExpectFrame(int slot) override { expected_slot_ = slot; }
  std::optional<InputEvent> PollEvent() override;
  std::optional<InputEvent> WaitEvent(Clock::time_point deadline) override;
  std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) override;
  Clock::time_point Now() override { return Clock::now(); }

 protected:
  NativeWindow() = default;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // --- The steps each window system supplies ---

  // Reads what the connection has sent and serves it (repaints, the
  // desktop's messages), queuing input in Queue(); waits for something
  // until `until` when nothing has come yet. Ends the program when the
  // connection is lost.
  virtual void Pump(WaitLimit until) = 0;
  // Serves what was read from the connection already, without reading it.
  virtual void ServeRead() = 0;
  // Whether the screen can take a new picture now.
  virtual bool CanTakePicture() const = 0;
  // When the screen can take the next picture, where the window keeps
  // time with its refreshes by the clock; none where the screen says so
  // itself (a compositor's frame callback), which Pump then hears.
  virtual std::optional<Clock::time_point> NextRefresh() const = 0;
  // Draws the shown picture where needed and sends it to the screen, which
  // can take it. False where it must wait (no buffer free): a later
  // SendDuePicture tries again.
  virtual bool Present() = 0;
  // Draws `slot` into the window's buffer ahead of its showing, where the
  // window can; not at all by default.
  virtual void DrawAhead(int /*slot*/) {}
  // Input that falls due by the clock (key repeats the window makes
  // itself): queues what is due at `now`; when the next is due.
  virtual void TakeDueInput(Clock::time_point /*now*/) {}
  virtual std::optional<Clock::time_point> NextDueInput() const { return std::nullopt; }

  // How long a window waits as it opens to be put on screen (X's map, a
  // compositor's first configure): ample for a compositor loading its title
  // bar's library on a busy machine, short enough to be told why.
  static constexpr std::chrono::seconds ShowLimit{5};

  // --- For the steps ---

  // Sends the shown picture if it waits and the screen can take it.
  void SendDuePicture();
  // The picture on screen must go again (the window's scale changed).
  void Resend() { unsent_ = shown_slot_ >= 0; }
  // The shown picture went to the screen outside Present (a repaint).
  void Sent() { unsent_ = false; }
  int ShownSlot() const { return shown_slot_; }
  std::deque<InputEvent>& Queue() { return queued_; }
  WindowPictures& Pictures() { return pictures_; }

 private:
  // Makes `slot` the picture on screen, sent at once if the screen can take it.
  void Show(int slot);
  // The next input event, waiting until `limit`; with `for_screen` only
  // until the screen can take a new picture.
  std::optional<InputEvent> WaitUntil(Clock::time_point limit, bool for_screen);
  // Draws the expected frame ahead of its showing, if it can go to the
  // screen when due at `deadline`.
  void PrepareExpectedFrame(Clock::time_point deadline);

  WindowPictures pictures_;  // first: frame 0 is decoded while the window opens
  int shown_slot_ = -1;      // the picture to be on screen
  int expected_slot_ = -1;   // the next one, as the loop expects it
  bool unsent_ = false;      // the shown picture waits for the screen
  Clock::time_point last_read_{};  // when the connection was last read
  std::deque<InputEvent> queued_;
};

}  // namespace velmo
