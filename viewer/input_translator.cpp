#include "viewer/input_translator.h"

#include <SDL.h>

#include "playback/keyboard_commands.h"
#include "frontend/picture_scale.h"
#include "frontend/utf8.h"

namespace velmo {
namespace {

// The visible part of the picture surface is the whole client area, here
// `scale` device pixels a picture pixel.
bool OnPicture(int x, int y, int scale) {
  return x >= 0 && y >= 0 && x < ClientWidth * scale && y < ClientHeight * scale;
}

}  // namespace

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
    case SDL_MOUSEMOTION: {
      // While a button is held SDL keeps the pointer captured, so moves
      // outside the window still arrive, with out-of-range coordinates.
      // When the pointer leaves and re-enters the window (as a capture that
      // starts late does) SDL repeats the last position: no move, and in
      // scrub mode it must not step.
      const std::pair<int, int> position{event.motion.x, event.motion.y};
      if (last_pointer_ == position) break;
      last_pointer_ = position;
      const PicturePoint at = ToPictureUnits(event.motion.x, event.motion.y, scale_);
      queue.push_back(PointerMove{at.X, at.Y});
      break;
    }
    // Clicks are the left button's. SDL counts presses that follow each other
    // within its double-click time and radius: an even count is the second
    // press of a double-click, which ends the program; its first press and
    // release have already made a click, as the desktop delivers them.
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks % 2 == 0) {
        queue.push_back(DoubleClick{});
      }
      break;
    case SDL_MOUSEBUTTONUP:
      // A press dragged off the picture and released there is no click.
      if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks % 2 == 1 &&
          OnPicture(event.button.x, event.button.y, scale_)) {
        queue.push_back(Click{});
      }
      break;
    default:
      break;
  }
}

}  // namespace velmo
