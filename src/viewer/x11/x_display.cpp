#include "viewer/x11/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include "process/process.h"
#include "viewer/x11/x_monitors.h"
#include "window_rules/desktop_scale.h"

namespace velmo {
namespace {

// Xlib calls this once the connection has failed and the process must not
// return to it. Nothing can be shown or freed on a dead connection.
int ReportLostDisplay(Display* display) {
  EndProgramSaying(std::string("lost the connection to the display ") + (display != nullptr ? DisplayString(display) : ""),
                   1);
}

// Where the display keeps the program's window for the refusal handler,
// which Xlib hands only the display: in the display's own context table,
// under a name that stands for the same context on every call.
XContext WindowContext() { return XStringToContext(const_cast<char*>("velmo window")); }
// Xlib calls this for a request the server refused. Requests for a window
// that has gone are refused until the program learns it has; anything
// else ends the program as Xlib's own handler would, in the program's words.
int ReportRefusedRequest(Display* display, XErrorEvent* error) {
  XPointer window = nullptr;
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      XFindContext(display, DefaultRootWindow(display), WindowContext(), &window) == 0 &&
      error->resourceid == reinterpret_cast<XID>(window)) {
    EndForDestroyedWindow();
  }
  char reason[160];
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  EndProgramSaying(std::string("the display ") + DisplayString(display) + " refused a request (" + reason + ")", 1);
}

// A 32-bit-item property of the root window; empty where it is not set.
std::vector<long> RootCardinals(Display* display, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 1024, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && data != nullptr) {
    // Xlib hands 32-bit items over as longs, whatever the width of a long.
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

}  // namespace

DisplayConnection OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr) throw WindowUnavailable("no display to open the window on (DISPLAY is not set)");
  DisplayConnection display(XOpenDisplay(nullptr));
  if (!display) throw WindowUnavailable(std::string("cannot reach the display DISPLAY=") + name + " to open the window on");
  XSetIOErrorHandler(ReportLostDisplay);
  return display;
}

DrawingVisual ChooseDrawingVisual(Display* display) {
  const int screen = DefaultScreen(display);
  Visual* own = DefaultVisual(display, screen);
  const int own_depth = DefaultDepth(display, screen);
  // Pixels of 8 bits a colour at most, each colour in one run of bits.
  if (own->c_class == TrueColor && (own_depth == 24 || own_depth == 32 || own_depth == 15 || own_depth == 16)) {
    return {own, own_depth, true};
  }
  XVisualInfo info;
  if (XMatchVisualInfo(display, screen, 24, TrueColor, &info) != 0 ||
      XMatchVisualInfo(display, screen, 32, TrueColor, &info) != 0) {
    return {info.visual, info.depth, false};
  }
  throw WindowUnavailable("cannot show the pictures: the X screen has " + std::to_string(own_depth) +
                     "-bit colour and no 24- or 32-bit TrueColor visual to draw the pictures in");
}

ScreenArea UsableArea(Display* display, const XAtoms& atoms) {
  const int screen = DefaultScreen(display);
  const RootRect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const auto work = RootCardinals(display, atoms.WorkArea);
  const auto current = RootCardinals(display, atoms.CurrentDesktop);
  std::size_t at = current.empty() ? 0 : static_cast<std::size_t>(std::max(0L, current[0])) * 4;
  if (at + 4 > work.size()) at = 0;
  std::optional<RootRect> work_area;
  if (work.size() >= 4) {
    // Any 32-bit value a desktop sets, cut to the range of X's coordinates.
    const auto item = [&](std::size_t i) { return static_cast<int>(std::clamp<long>(work[at + i], -32768, 65535)); };
    work_area = RootRect{item(0), item(1), item(2), item(3)};
  }
  // On one monitor of several, never across two.
  const RootRect area = ChooseOpeningArea(ReadMonitorLayout(display), work_area, whole);
  return {area.X, area.Y, area.Width, area.Height};
}

void EndProgramOnRefusal(Display* display, Window window) {
  XSaveContext(display, DefaultRootWindow(display), WindowContext(), reinterpret_cast<XPointer>(window));
  XSetErrorHandler(ReportRefusedRequest);
}

// The window destroyed by another program (a window manager's kill,
// xdotool windowclose) is closed by the desktop: the program ends as if
// closed, saying why it had no say.
void EndForDestroyedWindow() { EndProgramSaying("the window was destroyed by another program", 0); }

std::string XResources(Display* display) {
  const char* resources = XResourceManagerString(display);
  return resources != nullptr ? resources : "";
}

int DesktopScale(Display* display) {
  if (const auto scale = ScaleFromGdkScale(std::getenv("GDK_SCALE"))) return *scale;
  const auto dpi = XftDpiFromResources(XResources(display));
  return dpi ? IntegerScaleForDpi(*dpi) : 1;
}

double RefreshRateHz(Display* display, Window window, int width, int height) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // 1.3 reads the current set-up without probing the outputs (which takes
  // tens of milliseconds and may flicker the screen).
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 103) {
    return 0;
  }
  const Window root = DefaultRootWindow(display);
  int centre_x = 0, centre_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, root, width / 2, height / 2, &centre_x, &centre_y, &child);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return 0;
  double fastest = 0, under_centre = 0;
  for (int c = 0; c < resources->ncrtc; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
    if (crtc == nullptr) continue;
    for (int m = 0; m < resources->nmode && crtc->mode != None; ++m) {
      const XRRModeInfo& mode = resources->modes[m];
      if (mode.id != crtc->mode) continue;
      double lines = mode.vTotal;
      if (mode.modeFlags & RR_DoubleScan) lines *= 2;
      if (mode.modeFlags & RR_Interlace) lines /= 2;
      const double pixels = static_cast<double>(mode.hTotal) * lines;
      const double hz = pixels > 0 ? static_cast<double>(mode.dotClock) / pixels : 0;
      fastest = std::max(fastest, hz);
      if (centre_x >= crtc->x && centre_y >= crtc->y && centre_x < crtc->x + static_cast<int>(crtc->width) &&
          centre_y < crtc->y + static_cast<int>(crtc->height)) {
        under_centre = hz;
      }
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return under_centre > 0 ? under_centre : fastest;
}

}  // namespace velmo
