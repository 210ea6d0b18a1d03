#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "playback/viewer_port.h"
#include "viewer/common/refresh_beat.h"
#include "viewer/common/window_pictures.h"
#include "viewer/win32/win32_input.h"
#include "viewer/win32/win32_unavailable.h"

namespace velmo {

class Win32Framebuffer;

// The program's one window on Windows, on the system's own calls (user32,
// gdi32): shows store slots unscaled inside a sunken edge and reports input
// as InputEvents. Frames are turned into pixels straight in the framebuffer
// (a DIB section) the window is copied from, so no picture is ever held in
// display pixels twice. The loop may step faster than the screen refreshes:
// a picture goes to the screen at most once a refresh, the one shown last.
class Win32Window final : public ViewerPort {
 public:
  // Opens and shows the window. Throws Win32Unavailable with a one-line reason.
  Win32Window();
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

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
  // The window, its class, its drawing context and the wait's timer
  // (viewer/win32/win32_window.cpp).
  struct Connection;

  // Makes `slot` the picture on screen, sent at once if a refresh is due.
  void Show(int slot);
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
  // Sizes the window and its framebuffer for `scale` device pixels a
  // picture pixel, its frame drawn at `dpi`, its top-left corner at
  // (`left`, `top`).
  void Resize(int scale, unsigned dpi, int left, int top);
  // Serves the messages that have come; waits for one until `until` when
  // none has come yet.
  void Pump(Clock::time_point until);
  // Serves one window message (repaints, the desktop's messages) and queues
  // the input events it stands for; false for one Windows' default handling
  // serves.
  bool Handle(const Win32Message& message);

  // Members start in this order: frame 0 is decoded while the window opens.
  WindowPictures pictures_;
  std::unique_ptr<Connection> win_;
  std::unique_ptr<Win32Framebuffer> framebuffer_;
  int scale_ = 1;           // device pixels a picture pixel, each way
  int shown_slot_ = -1;     // the picture to be on screen
  int screen_slot_ = -1;    // the picture the screen was last sent
  int drawn_slot_ = -1;     // in the framebuffer: the one on screen, or the next one made ready
  int expected_slot_ = -1;  // the next one, as the loop expects it
  bool painted_ = false;     // the framebuffer has had its edge drawn
  bool unsent_ = false;      // the shown picture waits for the next refresh
  RefreshBeat beat_;
  Clock::time_point last_pump_{};  // when the window's messages were last read
  Win32Input input_;
  std::deque<InputEvent> queued_;
};

}  // namespace velmo
