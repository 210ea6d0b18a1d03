#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace velmo {

// A rectangle of the root window, in its pixels.
struct RootRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const RootRect&, const RootRect&) = default;
};

struct RootPoint {
  int X = 0, Y = 0;
};

// How the screen is divided into monitors, as the display tells it.
struct MonitorLayout {
  std::vector<RootRect> Monitors;    // empty: the display names none
  int Primary = -1;                  // index into Monitors; -1: none named
  std::optional<RootPoint> Pointer;  // none: on another screen, or unread
};

// Where the window opens: the part of one monitor (the one holding the
// pointer, else the primary, else the first) that the desktop's work area
// covers, so that it never straddles two. `work_area` is the desktop's for
// the whole screen (_NET_WORKAREA spans every monitor); without monitors,
// that work area within the screen, as on a single-monitor display.
RootRect ChooseOpeningArea(const MonitorLayout& layout, std::optional<RootRect> work_area, RootRect screen);

// The monitors of the default screen: RandR 1.5's, else Xinerama's heads;
// and where the pointer is.
MonitorLayout ReadMonitorLayout(Display* display);

}  // namespace velmo
