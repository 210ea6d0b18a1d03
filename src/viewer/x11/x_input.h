#pragma once

#include <deque>
#include <string_view>

#include "window_rules/pointer_input.h"
#include "playback/input_event.h"

// Xlib's event, declared here without its headers: they define KeyPress and
// other names of this program's input as macros.
union _XEvent;

namespace velmo {

// Turns the X events of the window into the input events of the picture
// surface: typed characters and Escape, the pointer's moves and the left
// button's presses, counted into double-clicks here as X does not.
class XInput {
 public:
  // Appends the input events one X event stands for; none for events that
  // steer nothing. `close_atom` is WM_DELETE_WINDOW.
  void Append(const _XEvent& event, unsigned long close_atom, std::deque<InputEvent>& queue);

  // The input events of a key press that Xlib looked up as `keysym`,
  // typing `typed` (Latin-1, as XLookupString gives it).
  static void AppendKey(unsigned long keysym, std::string_view typed, std::deque<InputEvent>& queue);

  // The window shows each picture pixel as `scale` x `scale` of its pixels.
  void SetScale(int scale) { pointer_.SetScale(scale); }

 private:
  PointerRules pointer_;
  ClickCounter clicks_;
  int press_count_ = 1;  // of the left button's last press
};

}  // namespace velmo
