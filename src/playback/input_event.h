#pragma once

#include <variant>

namespace velmo {

// Input as the picture surface reports it, free of any windowing toolkit.

// A typed character (UTF-16 code unit); Escape arrives as code 27.
struct KeyPress {
  char16_t Code = 0;
};

// Pointer position in picture units: X grows right, Y grows down, both from
// the top-left corner of the drawing area. Negative or beyond the surface
// while a button is held and the pointer has left the window.
struct PointerMove {
  float X = 0;
  float Y = 0;
};

struct Click {};
struct DoubleClick {};

// The window was closed by the desktop (title-bar button, window manager).
struct CloseRequest {};

using InputEvent = std::variant<KeyPress, PointerMove, Click, DoubleClick, CloseRequest>;

// Whether the program goes on after an event has been handled.
enum class Flow { Continue, End };

}  // namespace velmo
