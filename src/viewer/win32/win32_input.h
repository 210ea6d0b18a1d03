#pragma once

#include <cstdint>
#include <deque>

#include "window_rules/pointer_input.h"
#include "playback/input_event.h"

namespace velmo {

// The window messages that steer the program, by their numbers (fixed by
// Windows; win32_window.cpp checks them against windows.h), so that their
// translation builds and is tested without Windows' headers.
namespace win32_message {
inline constexpr unsigned Close = 0x0010;       // WM_CLOSE
inline constexpr unsigned Quit = 0x0012;        // WM_QUIT
inline constexpr unsigned KeyDown = 0x0100;     // WM_KEYDOWN
inline constexpr unsigned Char = 0x0102;        // WM_CHAR
inline constexpr unsigned MouseMove = 0x0200;   // WM_MOUSEMOVE
inline constexpr unsigned LeftDown = 0x0201;    // WM_LBUTTONDOWN
inline constexpr unsigned LeftUp = 0x0202;      // WM_LBUTTONUP
inline constexpr unsigned RightDown = 0x0204;   // WM_RBUTTONDOWN
inline constexpr unsigned RightUp = 0x0205;     // WM_RBUTTONUP
inline constexpr unsigned MiddleDown = 0x0207;  // WM_MBUTTONDOWN
inline constexpr unsigned MiddleUp = 0x0208;    // WM_MBUTTONUP
inline constexpr unsigned MouseLeave = 0x02A3;  // WM_MOUSELEAVE
inline constexpr std::uintptr_t EscapeKey = 0x1B;  // VK_ESCAPE
}  // namespace win32_message

// One window message as plain values: its number, its two parameters and
// when it was posted (GetMessageTime, milliseconds).
struct Win32Message {
  unsigned Id = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  double TimeMs = 0;
};

// Turns the window's messages into the input events of the picture surface:
// typed characters and Escape, the pointer's moves and the left button's
// presses, counted into double-clicks here by the program's own rule
// (ClickCounter), not the system's double-click time.
class Win32Input {
 public:
  // Appends the input events one message stands for; none for messages
  // that steer nothing.
  void Append(const Win32Message& message, std::deque<InputEvent>& queue);

  // The window shows each picture pixel as `scale` x `scale` of its pixels.
  void SetScale(int scale) { pointer_.SetScale(scale); }

 private:
  PointerRules pointer_;
  ClickCounter clicks_;
  int press_count_ = 1;  // of the left button's last press
};

// The client position a mouse message's LParam holds: signed 16-bit
// coordinates, negative left of and above the window while it has the
// pointer captured.
int PointerX(std::intptr_t lparam);
int PointerY(std::intptr_t lparam);

}  // namespace velmo
