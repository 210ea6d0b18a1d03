#include "viewer/sdl/input_translator.h"

#include <SDL.h>

#include "playback/keyboard_commands.h"
#include "window_rules/utf8.h"

namespace velmo {

void InputTranslator::Append(const SDL_Event& event, std::deque<InputEvent>& queue) {
  switch (event.type) {
    case SDL_QUIT:
      queue.push_back(CloseRequest{});
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) queue.push_back(CloseRequest{});
      break;
    case SDL_KEYDOWN:
      // Escape is the one key that types nothing; every other command comes
      // from the typed characters (any layout, the keypad, an input method),
      // so no key acts twice.
      if (event.key.keysym.sym == SDLK_ESCAPE) queue.push_back(KeyPress{EscapeCode});
      break;
    case SDL_TEXTINPUT:
      for (char16_t unit : Utf8ToUtf16(event.text.text)) queue.push_back(KeyPress{unit});
      break;
    case SDL_MOUSEMOTION:
      // While a button is held SDL keeps the pointer captured, so moves
      // outside the window still arrive, with out-of-range coordinates.
      pointer_.Move(event.motion.x, event.motion.y, queue);
      break;
    // Clicks are the left button's, counted by SDL.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        pointer_.LeftButton(event.type == SDL_MOUSEBUTTONDOWN, event.button.clicks, event.button.x, event.button.y,
                            queue);
      }
      break;
    default:
      break;
  }
}

}  // namespace velmo
