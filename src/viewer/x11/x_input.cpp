#include "viewer/x11/x_input.h"

#include <algorithm>

#include "window_rules/utf8.h"
#include "playback/keyboard_commands.h"

// After the program's own names: Xlib's headers make some of them macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {
constexpr int kXKeyPress = KeyPress;
}  // namespace
#undef KeyPress

namespace velmo {

void XInput::Append(const XEvent& event, unsigned long close_atom, std::deque<InputEvent>& queue) {
  switch (event.type) {
    case ClientMessage:
      if (event.xclient.format == 32 && static_cast<unsigned long>(event.xclient.data.l[0]) == close_atom) {
        queue.push_back(CloseRequest{});
      }
      break;
    case kXKeyPress: {
      XKeyEvent key = event.xkey;
      char text[32];
      KeySym keysym = NoSymbol;
      const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
      AppendKey(keysym, std::string_view(text, static_cast<std::size_t>(std::max(length, 0))), queue);
      break;
    }
    case MotionNotify:
      // While a button is held the server keeps sending moves to the window
      // (its implicit grab), outside it too, with out-of-range coordinates.
      pointer_.Move(event.xmotion.x, event.xmotion.y, queue);
      break;
    case ButtonPress:
    case ButtonRelease:
      // Clicks are the left button's.
      if (event.xbutton.button == Button1) {
        // A release counts as the press it ends.
        const bool pressed = event.type == ButtonPress;
        if (pressed) {
          press_count_ = clicks_.PressOnServerClock(static_cast<std::uint32_t>(event.xbutton.time), event.xbutton.x,
                                                  event.xbutton.y);
        }
        pointer_.LeftButton(pressed, press_count_, event.xbutton.x, event.xbutton.y, queue);
      }
      break;
    default:
      break;
  }
}

void XInput::AppendKey(unsigned long keysym, std::string_view typed, std::deque<InputEvent>& queue) {
  // Escape is the one key that types nothing; every other command comes
  // from the typed characters (any layout, the keypad with Num Lock), so no
  // key acts twice. Held down, a key types again as the server repeats it.
  if (keysym == XK_Escape) {
    queue.push_back(KeyPress{EscapeCode});
    return;
  }
  // Latin-1 characters; control characters type nothing here.
  for (const char c : typed) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code != 0x7F) queue.push_back(KeyPress{static_cast<char16_t>(code)});
  }
}

}  // namespace velmo
