#pragma once

#include <windows.h>

#include <string>

namespace velmo {

// What the window asks of Windows about the screens. The calls of newer
// systems (Windows 10 1607 on) are looked up, so that older ones still start
// the program, with what they have.

// Makes the program per-monitor DPI aware (V2 where the system has it), as
// its manifest asks already: the window's client area is 1018 x 736 device
// pixels on every screen scale, never stretched by Windows.
void BecomeDpiAware();

// The part of the monitor holding the pointer that the task bar and docked
// bars leave free.
struct ScreenArea {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
ScreenArea UsableAreaUnderPointer();

// The monitor's dots per inch for `window`, as the program is per-monitor
// DPI aware.
unsigned WindowDpi(HWND window);

// Device pixels a picture pixel on the monitor `window` is on: a whole number.
int DesktopScale(HWND window);

// The outer size of a window of `style` whose client area is `width` x
// `height`, with its frame at `dpi`.
SIZE WindowSizeFor(DWORD style, DWORD ex_style, int width, int height, unsigned dpi);

// A system metric (SM_CXICON and the like) at `dpi`.
int MetricForDpi(int index, unsigned dpi);

// How often the monitor `window` is on shows a new picture, in Hz; 0 when
// it does not say.
double RefreshRateHz(HWND window);

// The monitor `window` is on (mostly), to tell when it moved to another.
HMONITOR WindowMonitor(HWND window);

// `text` in Windows' wide characters; ASCII only (the caption, the class).
std::wstring Widened(const char* text);

// The last error Windows reported, for a one-line reason.
std::string LastErrorText();

}  // namespace velmo
