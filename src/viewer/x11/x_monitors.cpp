#include "viewer/x11/x_monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace velmo {
namespace {

// The part two rectangles share; empty (zero size) where they share none.
// In long long: a desktop's work area may hold any 32-bit values.
RootRect Overlap(const RootRect& a, const RootRect& b) {
  using Wide = long long;
  const Wide left = std::max<Wide>(a.X, b.X), top = std::max<Wide>(a.Y, b.Y);
  const Wide right = std::min(Wide{a.X} + a.Width, Wide{b.X} + b.Width);
  const Wide bottom = std::min(Wide{a.Y} + a.Height, Wide{b.Y} + b.Height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

bool IsEmpty(const RootRect& r) { return r.Width <= 0 || r.Height <= 0; }

bool Holds(const RootRect& r, RootPoint p) {
  return p.X >= r.X && p.Y >= r.Y && p.X - r.X < r.Width && p.Y - r.Y < r.Height;
}

long long PixelCount(const RootRect& r) { return static_cast<long long>(r.Width) * r.Height; }

}  // namespace

RootRect ChooseOpeningArea(const MonitorLayout& layout, std::optional<RootRect> work_area, RootRect screen) {
  // A desktop may name a work area reaching beyond the screen, or one that
  // misses it altogether (then it says nothing of use).
  RootRect work = screen;
  if (work_area) {
    const RootRect within = Overlap(*work_area, screen);
    if (!IsEmpty(within)) work = within;
  }
  // Monitors count with their part on the screen only.
  std::vector<RootRect> monitors;
  int primary = -1;
  for (std::size_t i = 0; i < layout.Monitors.size(); ++i) {
    const RootRect shown = Overlap(layout.Monitors[i], screen);
    if (IsEmpty(shown)) continue;
    if (static_cast<int>(i) == layout.Primary) primary = static_cast<int>(monitors.size());
    monitors.push_back(shown);
  }
  if (monitors.empty()) return work;

  // The one the pointer is on: where monitors overlap (mirrored outputs),
  // the smallest of them, whose whole the larger ones show too; the
  // primary among equals.
  int chosen = -1;
  if (layout.Pointer) {
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
      if (!Holds(monitors[i], *layout.Pointer)) continue;
      if (chosen < 0 || PixelCount(monitors[i]) < PixelCount(monitors[chosen]) ||
          (PixelCount(monitors[i]) == PixelCount(monitors[chosen]) && i == primary)) {
        chosen = i;
      }
    }
  }
  if (chosen < 0) chosen = primary >= 0 ? primary : 0;
  // The desktop's work area spans every monitor: this monitor's part of it.
  // One that leaves this monitor nothing (a desktop that counts another
  // monitor only) says nothing of this one.
  const RootRect free = Overlap(monitors[chosen], work);
  return IsEmpty(free) ? monitors[chosen] : free;
}

MonitorLayout ReadMonitorLayout(Display* display) {
  MonitorLayout layout;
  const Window root = DefaultRootWindow(display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Monitors came with RandR 1.5; an older server would refuse the request.
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      major * 100 + minor >= 105) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; monitors != nullptr && i < count; ++i) {
      if (monitors[i].primary) layout.Primary = static_cast<int>(layout.Monitors.size());
      layout.Monitors.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
  }
  // A server without RandR's monitors (Xinerama over several screens) may
  // still name its heads; Xinerama has no primary one.
  if (layout.Monitors.empty() && XineramaQueryExtension(display, &event_base, &error_base) &&
      XineramaIsActive(display)) {
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
    for (int i = 0; heads != nullptr && i < count; ++i) {
      layout.Monitors.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
    }
    if (heads != nullptr) XFree(heads);
  }
  Window pointer_root = 0, child = 0;
  int x = 0, y = 0, in_child_x = 0, in_child_y = 0;
  unsigned buttons = 0;
  // False: the pointer is on another screen of the display.
  if (XQueryPointer(display, root, &pointer_root, &child, &x, &y, &in_child_x, &in_child_y, &buttons)) {
    layout.Pointer = RootPoint{x, y};
  }
  return layout;
}

}  // namespace velmo
