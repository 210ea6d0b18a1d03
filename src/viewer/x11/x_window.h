#pragma once

#include <memory>
#include <optional>

#include "viewer/common/deadline_wait.h"
#include "viewer/common/framebuffer_painter.h"
#include "viewer/common/native_window.h"
#include "viewer/common/refresh_beat.h"
#include "viewer/common/window_unavailable.h"
#include "viewer/x11/x_input.h"

namespace velmo {

class XFramebuffer;

// The program's one window on an X display, spoken to through Xlib: shows
// store slots unscaled inside a sunken edge and reports input as
// InputEvents. Frames are turned into pixels straight in the framebuffer the
// display reads (shared memory where it can), so no picture is ever held in
// display pixels. The loop may step faster than the screen refreshes: a
// picture goes to the screen at most once a refresh (kept by the clock, as
// X tells no refresh), the one shown last. What the window manager reads off
// the window and asks of it is viewer/x11/x_window_manager.h.
class XWindow final : public NativeWindow {
 public:
  // Opens and shows the window. Throws WindowUnavailable with a one-line reason.
  XWindow();
  ~XWindow() override;

 private:
  // The display, the window and what goes with them (viewer/x11/x_window.cpp).
  struct Connection;

  // NativeWindow's steps.
  void Pump(WaitLimit until) override;
  void ServeRead() override;
  bool CanTakePicture() const override { return Clock::now() >= beat_.Next(); }
  std::optional<Clock::time_point> NextRefresh() const override { return beat_.Next(); }
  bool Present() override;
  void DrawAhead(int slot) override;

  // The first picture, edge and all, sent straight to the display; false
  // where it cannot be.
  bool SendFirst();
  // Puts the shown picture into the framebuffer (unless it is there
  // already), and with `whole` the edge too, then sends it to the screen.
  void Paint(bool whole);
  // Where the framebuffer lies, for the painter.
  FramebufferPixels Frame();
  // Reads how often the screen the window is on refreshes.
  void ReadRefreshRate();
  // Serves one X event (repaints, the desktop's messages) and queues the
  // input events it stands for.
  void Handle(const _XEvent& event);

  std::unique_ptr<Connection> x_;
  std::unique_ptr<XFramebuffer> framebuffer_;
  DeadlineWait wait_;
  int scale_ = 1;           // device pixels a picture pixel, each way
  FramebufferPainter painter_;
  bool first_sent_ = false;  // the first picture went out (straight, or through the framebuffer)
  RefreshBeat beat_;
  XInput input_;
};

}  // namespace velmo
