#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "kit/x/x_connection.h"

namespace velmo::testkit {

// A test's own connection to the X server: finds the program's window, reads
// it back, and sends input through the XTest extension as a person would.
// Should the server go away, its calls do nothing rather than end the test.
class XClient {
 public:
  // Throws std::runtime_error without a display or the XTest extension.
  explicit XClient(const std::string& display);

  const XConnection& Connection() const { return x_; }

  // The mapped window of process `pid` (a top-level one, or the one a window
  // manager framed), once it appears. A program started through a launcher
  // may own its window from another process: then, with `caption` given, a
  // window with that caption will do.
  std::optional<XWindowId> WaitForWindowOf(int pid, std::chrono::milliseconds timeout,
                                         const std::string& caption = {});

  std::string Caption(XWindowId window);
  // The client area's place on the screen and size; all zero once it has gone.
  Rect Geometry(XWindowId window);

  // The window's client area as shown on the screen, or part of it; nothing if it is gone.
  std::optional<Picture> Grab(XWindowId window);
  std::optional<Picture> Grab(XWindowId window, const Rect& area);
  // The same into a picture kept from an earlier read: no new memory for each.
  bool Grab(XWindowId window, const Rect& area, Picture& out);

  void Focus(XWindowId window);

  // Types one character as the key (with Shift if the layout needs it) that makes it.
  void Type(char character);
  // Presses and releases a key given by its X keysym name ("Escape", "KP_Add"),
  // with Shift if the keysym is on the key's second level ("KP_Decimal").
  void PressKey(const std::string& keysym_name);

  // Pointer moves and buttons, in client-area pixels of `window`.
  void MovePointer(XWindowId window, int x, int y);
  // The same for bursts: the window's place is given and nothing is flushed.
  void QueuePointerMove(const Rect& window, int x, int y);
  // Moves the pointer to a place on the screen.
  void MovePointerOnScreen(int x, int y);
  void Button(int button, bool pressed);
  void Click(int button = 1);
  // Two clicks in quick succession at the same spot.
  void DoubleClick(int button = 1);

  // Moves a top-level window to (x, y) on the screen, as no window manager stops here.
  void Move(XWindowId window, int x, int y);
  // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
  void RequestClose(XWindowId window);

  // Destroys `window` from this client, as xdotool windowclose or a window
  // manager's kill of the window does.
  void Destroy(XWindowId window);

  // Maps a plain white window of this client over `window`, as another
  // program's window covers it, and returns it.
  XWindowId Cover(XWindowId window);
  // Takes a cover away again, exposing what lay beneath.
  void Uncover(XWindowId cover);

  // Hides and shows `window` as minimising and restoring it does.
  void Unmap(XWindowId window);
  void Map(XWindowId window);

  void Flush();

 private:
  XConnection x_;
  ScreenGrabber grabber_;
};

}  // namespace velmo::testkit
