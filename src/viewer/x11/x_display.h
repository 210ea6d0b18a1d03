#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "viewer/common/window_unavailable.h"
#include "viewer/x11/x_atoms.h"

namespace velmo {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// Connects to DISPLAY. From then on a lost connection ends the program in
// one line. Throws WindowUnavailable saying which display could not be reached.
DisplayConnection OpenDisplay();

// A visual the pictures can be drawn in true colour: the screen's own where
// it is one, else a 24- or 32-bit TrueColor one (a 30-bit deep-colour
// screen offers one beside its own). Throws WindowUnavailable saying why not.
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
void EndProgramOnRefusal(Display* display, Window window);
[[noreturn]] void EndForDestroyedWindow();

// The desktop's X resources (RESOURCE_MANAGER on the root window).
std::string XResources(Display* display);

// Device pixels a picture pixel, each way, as GTK has it on X: GDK_SCALE
// first, else the density the desktop sets in Xft.dpi.
int DesktopScale(Display* display);

// How often the screen under the window's centre shows a new picture, in
// Hz; 0 when the display does not say.
double RefreshRateHz(Display* display, Window window, int width, int height);


}  // namespace velmo
