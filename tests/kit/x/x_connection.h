#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's own type, named here so that its headers (and their macros, such
// as None and Bool) stay out of every file that includes this one.
struct _XDisplay;

namespace velmo::testkit {

using XWindowId = unsigned long;

struct Rect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// Pixels read back from the screen: B, G, R, X bytes per pixel (X zero), row by row.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// One mapped window met walking the window tree.
struct WindowInfo {
  XWindowId Id = 0;
  Rect Area;                      // position inside its parent, and size
  bool OverrideRedirect = false;  // placed by its program, not a window manager
  int Level = 1;                  // 1: a child of the root
};

// A connection to an X server for watching and steering windows. Windows
// vanish while they are looked at: an X error makes a call answer "nothing"
// instead of ending the program, and so does the server going away (later
// calls then return at once).
class XConnection {
 public:
  // Throws std::runtime_error when the display cannot be reached.
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  _XDisplay* Display() const { return display_; }
  XWindowId Root() const;
  // The whole screen, in screen coordinates.
  Rect Screen() const;

  // Process id of the X server at the other end of the connection.
  pid_t ServerPid() const;

  // Viewable windows below the root, each before its children, down to
  // `levels` below it (1: the top-level ones; more looks inside the frames a
  // window manager puts around them).
  std::vector<WindowInfo> ViewableWindows(int levels = 1) const;

  // A window's inside (its client area), in screen coordinates; nothing once it has gone.
  std::optional<Rect> Inside(XWindowId window) const;

  // A 32-bit CARDINAL property (as _NET_WM_PID), and a UTF-8 text one (as _NET_WM_NAME).
  std::optional<unsigned long> CardinalProperty(XWindowId window, const char* name) const;
  std::string TextProperty(XWindowId window, const char* name) const;
  bool HasProperty(XWindowId window, const char* name) const;
  // Whether a window mapped now gets shown by `deadline`: under a window
  // manager, only once the manager handles the request. One that has just
  // said it runs may drop the request instead (openbox, while it starts).
  bool ShowsANewWindow(std::chrono::steady_clock::time_point deadline) const;
  // Sets a STRING property (as the root window's RESOURCE_MANAGER, which
  // holds the desktop's X resources), and waits until the server has it.
  void SetStringProperty(XWindowId window, const char* name, const std::string& value) const;
  // A list of 32-bit CARDINALs (as _NET_WM_ICON); empty if there is none.
  std::vector<unsigned long> CardinalListProperty(XWindowId window, const char* name) const;
  // The window's class hint (WM_CLASS): its instance name, then its class name.
  std::optional<std::pair<std::string, std::string>> ClassHint(XWindowId window) const;

  // Waits until the server has handled every request sent so far.
  void Sync() const;

 private:
  _XDisplay* display_;
};

// Reads pixels back from the screen: through shared memory where the server
// offers it, else by copying them over the connection. Any pixel format the
// server uses (depth 16, 24, 30) comes back as 8-bit B, G, R.
class ScreenGrabber {
 public:
  explicit ScreenGrabber(const XConnection& x);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // Reads `area` of `drawable` (a window, or the root for the screen) into
  // `out`; false if it cannot (the window gone, the area outside it).
  // `serial`, if given, receives the serial of the request that reads the
  // pixels: what the server reports drawn with a lower one is in them.
  bool Grab(XWindowId drawable, const Rect& area, Picture& out, unsigned long* serial = nullptr);

 private:
  struct SharedImage;
  bool GrabShared(XWindowId drawable, const Rect& area, Picture& out, unsigned long* serial);
  bool GrabCopied(XWindowId drawable, const Rect& area, Picture& out, unsigned long* serial);
  void ReleaseShared();

  const XConnection& x_;
  bool shared_memory_ = false;
  SharedImage* shared_ = nullptr;  // made for the last size and visual grabbed
};

}  // namespace velmo::testkit
