#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <span>
#include <string>

#include "viewer/common/embedded_icons.h"
#include "viewer/x11/x_unavailable.h"

namespace velmo {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// The atoms the window and the desktop speak by, interned together: one
// round trip to the display instead of one each.
struct XAtoms {
  Atom Protocols, DeleteWindow, Ping, Utf8String, Name, IconName, Pid, WindowType, WindowTypeNormal, WorkArea,
      CurrentDesktop, SupportingWmCheck, ActiveWindow, Icon;
};
XAtoms InternAtoms(Display* display);

// Connects to DISPLAY. From then on a lost connection ends the program in
// one line. Throws XUnavailable saying which display could not be reached.
DisplayConnection OpenDisplay();

// A visual the pictures can be drawn in true colour: the screen's own where
// it is one, else a 24- or 32-bit TrueColor one (a 30-bit deep-colour
// screen offers one beside its own). Throws XUnavailable saying why not.
struct DrawingVisual {
  Visual* Kind = nullptr;
  int Depth = 0;
  bool ScreensOwn = true;  // else the window needs a colour map of its own
};
DrawingVisual ChooseDrawingVisual(Display* display);

// The part of one monitor (the pointer's, else the primary) that panels and
// docks leave free (the desktop's work area), the whole monitor where the
// desktop does not say; the whole screen where the display names no monitors.
struct ScreenArea {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
ScreenArea UsableArea(Display* display, const XAtoms& atoms);

// Refused requests for `window` that has gone, and its DestroyNotify, end
// the program as closed by the desktop; any other refusal ends it in one line.
void EndProgramOnRefusal(Window window);
[[noreturn]] void EndForDestroyedWindow();

// The desktop's X resources (RESOURCE_MANAGER on the root window).
std::string XResources(Display* display);

// How often the screen under the window's centre shows a new picture, in
// Hz; 0 when the display does not say.
double RefreshRateHz(Display* display, Window window, int width, int height);

// Sets _NET_WM_ICON to every size of the icon.
void OfferIconSizes(Display* display, Window window, const XAtoms& atoms, std::span<const EmbeddedIcon> icons);

}  // namespace velmo
