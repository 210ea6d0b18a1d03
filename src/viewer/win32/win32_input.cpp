#include "viewer/win32/win32_input.h"

#include "playback/keyboard_commands.h"

namespace velmo {

int PointerX(std::intptr_t lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uintptr_t>(lparam) & 0xFFFF));
}

int PointerY(std::intptr_t lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((static_cast<std::uintptr_t>(lparam) >> 16) & 0xFFFF));
}

void Win32Input::Append(const Win32Message& message, std::deque<InputEvent>& queue) {
  namespace wm = win32_message;
  switch (message.Id) {
    case wm::Close:
    case wm::Quit:
      queue.push_back(CloseRequest{});
      break;
    case wm::KeyDown:
      // Escape is the one key that types nothing; every other command comes
      // from the typed characters (any layout, the keypad, an input method),
      // so no key acts twice. Held down, a key types again as it repeats.
      if (message.WParam == wm::EscapeKey) queue.push_back(KeyPress{EscapeCode});
      break;
    case wm::Char: {
      // One UTF-16 unit a message (a character beyond it comes as its two
      // halves, one after the other); control characters (Enter, Tab,
      // Backspace, Escape's own, Ctrl with a letter) type nothing here.
      const auto unit = static_cast<char16_t>(message.WParam & 0xFFFF);
      if (unit >= 0x20 && unit != 0x7F) queue.push_back(KeyPress{unit});
      break;
    }
    case wm::MouseMove:
      // While the left button is held the window has the pointer captured:
      // moves outside it keep coming, with out-of-range coordinates.
      pointer_.Move(PointerX(message.LParam), PointerY(message.LParam), queue);
      break;
    case wm::LeftDown:
    case wm::LeftUp: {
      // Clicks are the left button's. A release counts as the press it ends.
      const bool pressed = message.Id == wm::LeftDown;
      const int x = PointerX(message.LParam), y = PointerY(message.LParam);
      if (pressed) press_count_ = clicks_.Press(message.TimeMs, x, y);
      pointer_.LeftButton(pressed, press_count_, x, y, queue);
      break;
    }
    default:
      // The pointer leaving steers nothing: the next move says where it is.
      break;
  }
}

}  // namespace velmo
