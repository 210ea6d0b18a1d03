#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "playback/viewer_port.h"
#include "viewer/common/refresh_beat.h"
#include "viewer/common/window_pictures.h"
#include "viewer/x11/x_input.h"
#include "viewer/x11/x_unavailable.h"

namespace velmo {

class XFramebuffer;

// The program's one window on an X display, spoken to through Xlib: shows
// store slots unscaled inside a sunken edge and reports input as
// InputEvents. Frames are turned into pixels straight in the framebuffer the
// display reads (shared memory where it can), so no picture is ever held in
// display pixels. The loop may step faster than the screen refreshes: a
// picture goes to the screen at most once a refresh, the one shown last.
class XWindow final : public ViewerPort {
 public:
  // Opens and shows the window. Throws XUnavailable with a one-line reason.
  XWindow();
  ~XWindow() override;
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  void LoadFrame(int slot) override;
  void ShowFrame(int slot) override;
  bool ShowsAtRefresh() const override { return true; }
  void ShowSteps(int slot, std::int64_t steps) override;
  void LoopEnded() override { pictures_.Pace().Ended(shown_slot_); }
  void ExpectFrame(int slot) override;
  std::optional<InputEvent> PollEvent() override;
  std::optional<InputEvent> WaitEvent(Clock::time_point deadline) override;
  std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) override;
  Clock::time_point Now() override;

 private:
  // The display, the window and what goes with them (viewer/x11/x_window.cpp).
  struct Connection;

  // Makes `slot` the picture on screen, sent at once if a refresh is due.
  void Show(int slot);
  // The first picture, edge and all, sent straight to the display; false
  // where it cannot be.
  bool SendFirst();
  // Puts the shown picture into the framebuffer (unless it is there
  // already), and with `whole` the edge too, then sends it to the screen.
  void Paint(bool whole);
  // Turns a slot's picture into pixels in the framebuffer.
  void Draw(int slot);
  // Draws the expected frame into the framebuffer ahead of its showing, if
  // it can go to the screen when due at `deadline`.
  void PrepareExpectedFrame(Clock::time_point deadline);
  // Sends the picture shown last to the screen if it waits for a refresh
  // and the refresh has come.
  void SendDuePicture();
  // Reads how often the screen the window is on refreshes.
  void ReadRefreshRate();
  // Handles what the display has sent; waits for something until `until`
  // when nothing has come yet.
  void Pump(Clock::time_point until);
  // Serves one X event (repaints, the desktop's messages) and queues the
  // input events it stands for.
  void Handle(const _XEvent& event);

  // Members start in this order: frame 0 is decoded while the window opens.
  WindowPictures pictures_;
  std::unique_ptr<Connection> x_;
  std::unique_ptr<XFramebuffer> framebuffer_;
  int scale_ = 1;           // device pixels a picture pixel, each way
  int shown_slot_ = -1;     // the picture to be on screen
  int screen_slot_ = -1;    // the picture the screen was last sent
  int drawn_slot_ = -1;     // in the framebuffer: the one on screen, or the next one made ready
  int expected_slot_ = -1;  // the next one, as the loop expects it
  bool painted_ = false;     // the framebuffer has had its edge drawn
  bool first_sent_ = false;  // the first picture went out (straight, or through the framebuffer)
  bool unsent_ = false;      // the shown picture waits for the next refresh
  RefreshBeat beat_;
  Clock::time_point last_pump_{};  // when the display's events were last read
  XInput input_;
  std::deque<InputEvent> queued_;
};

}  // namespace velmo
