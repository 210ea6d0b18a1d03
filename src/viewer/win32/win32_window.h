#pragma once

#include <memory>
#include <optional>

#include "viewer/common/deadline_wait.h"
#include "viewer/common/framebuffer_painter.h"
#include "viewer/common/native_window.h"
#include "viewer/common/refresh_beat.h"
#include "viewer/common/window_unavailable.h"
#include "viewer/win32/win32_input.h"

namespace velmo {

class Win32Framebuffer;

// The program's one window on Windows, on the system's own calls (user32,
// gdi32): shows store slots unscaled inside a sunken edge and reports input
// as InputEvents. Frames are turned into pixels straight in the framebuffer
// (a DIB section) the window is copied from, so no picture is ever held in
// display pixels twice. The loop may step faster than the screen refreshes:
// a picture goes to the screen at most once a refresh (kept by the clock),
// the one shown last.
class Win32Window final : public NativeWindow {
 public:
  // Opens and shows the window. Throws WindowUnavailable with a one-line reason.
  Win32Window();
  ~Win32Window() override;

 private:
  // The window, its class and its drawing context (viewer/win32/win32_window.cpp).
  struct Connection;

  // NativeWindow's steps.
  void Pump(WaitLimit until) override;
  // Windows reads a message only to serve it: nothing waits read.
  void ServeRead() override {}
  bool CanTakePicture() const override { return Clock::now() >= beat_.Next(); }
  std::optional<Clock::time_point> NextRefresh() const override { return beat_.Next(); }
  bool Present() override;
  void DrawAhead(int slot) override;

  // Puts the shown picture into the framebuffer (unless it is there
  // already), and with `whole` the edge too, then sends it to the screen.
  void Paint(bool whole);
  // Where the framebuffer lies, for the painter.
  FramebufferPixels Frame() const;
  // Reads how often the screen the window is on refreshes.
  void ReadRefreshRate();
  // Sizes the window and its framebuffer for `scale` device pixels a
  // picture pixel, its frame drawn at `dpi`, its top-left corner at
  // (`left`, `top`).
  void Resize(int scale, unsigned dpi, int left, int top);
  // Serves one window message (repaints, the desktop's messages) and queues
  // the input events it stands for; false for one Windows' default handling
  // serves.
  bool Handle(const Win32Message& message);

  std::unique_ptr<Connection> win_;
  std::unique_ptr<Win32Framebuffer> framebuffer_;
  DeadlineWait wait_;
  int scale_ = 1;           // device pixels a picture pixel, each way
  FramebufferPainter painter_;
  RefreshBeat beat_;
  Win32Input input_;
};

}  // namespace velmo
