#include "viewer/sdl/input_translator.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input_text.h"

namespace velmo {
namespace {

using testing::InputText;

// The input events a run of SDL events stands for, as text.
std::vector<std::string> Translated(const std::vector<SDL_Event>& events) {
  InputTranslator translator;
  std::deque<InputEvent> queue;
  for (const SDL_Event& event : events) translator.Append(event, queue);
  std::vector<std::string> texts;
  for (const InputEvent& event : queue) texts.push_back(InputText(event));
  return texts;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event Typed(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}

SDL_Event Motion(int x, int y, Uint32 buttons) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = buttons;
  return e;
}

SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x = 500, int y = 400) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

using Texts = std::vector<std::string>;

TEST(InputTranslator, EscapeIsTheOnlyKeyThatActsAsAKey) {
  EXPECT_EQ(Translated({Key(SDL_KEYDOWN, SDLK_ESCAPE)}), Texts{"key 27"});
  EXPECT_EQ(Translated({Key(SDL_KEYUP, SDLK_ESCAPE)}), Texts{});
  // The text these keys type arrives on its own; the key itself does nothing.
  for (SDL_Keycode sym : {SDLK_PLUS, SDLK_KP_PLUS, SDLK_EQUALS, SDLK_PERIOD, SDLK_KP_PERIOD, SDLK_SPACE,
                          SDLK_SLASH, SDLK_KP_DIVIDE, SDLK_RETURN, SDLK_a}) {
    EXPECT_EQ(Translated({Key(SDL_KEYDOWN, sym)}), Texts{}) << SDL_GetKeyName(sym);
  }
}

TEST(InputTranslator, TypedTextBecomesOneKeyPressPerCharacterInOrder) {
  EXPECT_EQ(Translated({Key(SDL_KEYDOWN, SDLK_EQUALS), Typed("+")}), Texts{"key 43"});
  EXPECT_EQ(Translated({Typed("\xC3\xA9+")}), (Texts{"key 233", "key 43"}));  // é then +
  EXPECT_EQ(Translated({Typed("")}), Texts{});
}

TEST(InputTranslator, PointerMovesInPictureUnitsAlsoOffThePicture) {
  EXPECT_EQ(Translated({Motion(2, 2, 0)}), Texts{"move 0.000 0.000"});
  EXPECT_EQ(Translated({Motion(1016, 736, 0)}), Texts{"move 14.883 28.672"});
  EXPECT_EQ(Translated({Motion(-30, -50, SDL_BUTTON_LMASK)}), Texts{"move -0.470 -2.031"});
}

TEST(InputTranslator, APositionRepeatedIsNoMove) {
  // As SDL reports a press whose capture starts after the pointer has left:
  // the move, then the same position again as the pointer re-enters.
  EXPECT_EQ(Translated({Motion(500, 100, 0), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 500, 100),
                        Motion(500, -30, SDL_BUTTON_LMASK), WindowEvent(SDL_WINDOWEVENT_LEAVE),
                        WindowEvent(SDL_WINDOWEVENT_ENTER), Motion(500, -30, SDL_BUTTON_LMASK)}),
            (Texts{"move 7.309 3.828", "move 7.309 -1.250"}));
  // A purely sideways move is a move.
  EXPECT_EQ(Translated({Motion(500, 100, 0), Motion(600, 100, 0)}).size(), 2u);
}

TEST(InputTranslator, LeftButtonClicksAndDoubleClicks) {
  constexpr Uint8 kLeft = SDL_BUTTON_LEFT;
  // A double-click arrives as its click, then the double-click.
  EXPECT_EQ(Translated({Button(SDL_MOUSEBUTTONDOWN, kLeft, 1), Button(SDL_MOUSEBUTTONUP, kLeft, 1),
                        Button(SDL_MOUSEBUTTONDOWN, kLeft, 2), Button(SDL_MOUSEBUTTONUP, kLeft, 2)}),
            (Texts{"click", "double-click"}));
  EXPECT_EQ(Translated({Button(SDL_MOUSEBUTTONUP, kLeft, 3)}), Texts{"click"});
  // Pressed on the picture, dragged off it and released there.
  EXPECT_EQ(Translated({Button(SDL_MOUSEBUTTONUP, kLeft, 1, -5, 300)}), Texts{});
  EXPECT_EQ(Translated({Button(SDL_MOUSEBUTTONUP, kLeft, 1, 500, 736)}), Texts{});
  for (Uint8 other : {Uint8{SDL_BUTTON_RIGHT}, Uint8{SDL_BUTTON_MIDDLE}}) {
    EXPECT_EQ(Translated({Button(SDL_MOUSEBUTTONDOWN, other, 1), Button(SDL_MOUSEBUTTONUP, other, 1),
                          Button(SDL_MOUSEBUTTONDOWN, other, 2)}),
              Texts{});
  }
}

TEST(InputTranslator, ClosingTheWindowAsksToEnd) {
  EXPECT_EQ(Translated({SDL_Event{SDL_QUIT}}), Texts{"close"});
  EXPECT_EQ(Translated({WindowEvent(SDL_WINDOWEVENT_CLOSE)}), Texts{"close"});
  EXPECT_EQ(Translated({WindowEvent(SDL_WINDOWEVENT_EXPOSED)}), Texts{});
}

}  // namespace
}  // namespace velmo
