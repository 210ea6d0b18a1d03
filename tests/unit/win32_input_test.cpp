#include "viewer/win32/win32_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_text.h"

namespace velmo {
namespace {

using testing::InputText;
namespace wm = win32_message;

// The input events a run of window messages stands for, as text.
std::vector<std::string> Translated(const std::vector<Win32Message>& messages) {
  Win32Input input;
  std::deque<InputEvent> queue;
  for (const Win32Message& message : messages) input.Append(message, queue);
  std::vector<std::string> texts;
  for (const InputEvent& event : queue) texts.push_back(InputText(event));
  return texts;
}

Win32Message Key(unsigned id, std::uintptr_t virtual_key) { return {id, virtual_key, 0, 0}; }

// WM_CHAR for one UTF-16 unit.
Win32Message Typed(char16_t unit) { return {wm::Char, unit, 0, 0}; }

// A mouse message at client pixel (x, y), as Windows packs it: two signed
// 16-bit halves.
Win32Message Mouse(unsigned id, int x, int y, double time_ms = 0) {
  const auto packed = (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(y)) << 16) |
                      static_cast<std::uint16_t>(x);
  return {id, 0, static_cast<std::intptr_t>(packed), time_ms};
}

using Texts = std::vector<std::string>;

TEST(Win32Input, EscapeIsTheOnlyKeyThatActsAsAKey) {
  constexpr unsigned kKeyUp = 0x0101;  // WM_KEYUP
  EXPECT_EQ(Translated({Key(wm::KeyDown, wm::EscapeKey)}), Texts{"key 27"});
  EXPECT_EQ(Translated({Key(kKeyUp, wm::EscapeKey)}), Texts{});
  // The characters these keys type arrive on their own (WM_CHAR); the key
  // itself does nothing: '+' (VK_OEM_PLUS), the keypad's + . / (VK_ADD,
  // VK_DECIMAL, VK_DIVIDE), space, Enter, A.
  for (std::uintptr_t key : {0xBB, 0x6B, 0x6E, 0x6F, 0x20, 0x0D, 0x41}) {
    EXPECT_EQ(Translated({Key(wm::KeyDown, key)}), Texts{}) << key;
  }
}

TEST(Win32Input, TypedCharactersBecomeKeyPressesInOrder) {
  // As the keypad's + types it: the key, then its character.
  EXPECT_EQ(Translated({Key(wm::KeyDown, 0x6B), Typed(u'+')}), Texts{"key 43"});
  EXPECT_EQ(Translated({Typed(u'\u00E9'), Typed(u'+')}), (Texts{"key 233", "key 43"}));
  // A character beyond 16 bits comes as its two halves, each passed on.
  EXPECT_EQ(Translated({Typed(0xD83D), Typed(0xDE00)}), (Texts{"key 55357", "key 56832"}));
  // Control characters type nothing: Escape's own (its key acts instead),
  // Enter, Tab, Backspace, Ctrl+A, Delete.
  for (char16_t control : {u'\x1B', u'\r', u'\t', u'\b', u'\x01', u'\x7F'}) {
    EXPECT_EQ(Translated({Typed(control)}), Texts{}) << int(control);
  }
}

TEST(Win32Input, PointerMovesInPictureUnitsAlsoOffThePicture) {
  EXPECT_EQ(Translated({Mouse(wm::MouseMove, 2, 2)}), Texts{"move 0.000 0.000"});
  EXPECT_EQ(Translated({Mouse(wm::MouseMove, 1016, 736)}), Texts{"move 14.883 28.672"});
  // Captured while the button is held: left of and above the window.
  EXPECT_EQ(Translated({Mouse(wm::MouseMove, -30, -50)}), Texts{"move -0.470 -2.031"});
}

TEST(Win32Input, APositionRepeatedIsNoMove) {
  // Pressed, dragged off the window, the pointer leaving and the same
  // position reported again.
  EXPECT_EQ(Translated({Mouse(wm::MouseMove, 500, 100), Mouse(wm::LeftDown, 500, 100),
                        Mouse(wm::MouseMove, 500, -30), Win32Message{wm::MouseLeave, 0, 0, 0},
                        Mouse(wm::MouseMove, 500, -30)}),
            (Texts{"move 7.309 3.828", "move 7.309 -1.250"}));
  // A purely sideways move is a move.
  EXPECT_EQ(Translated({Mouse(wm::MouseMove, 500, 100), Mouse(wm::MouseMove, 600, 100)}).size(), 2u);
}

TEST(Win32Input, LeftButtonClicksAndDoubleClicksByTheProgramsOwnRule) {
  const auto press_release = [](double time_ms, int x, int y) {
    return std::vector<Win32Message>{Mouse(wm::LeftDown, x, y, time_ms), Mouse(wm::LeftUp, x, y, time_ms + 50)};
  };
  const auto run = [&](std::vector<std::vector<Win32Message>> presses) {
    std::vector<Win32Message> all;
    for (const auto& press : presses) all.insert(all.end(), press.begin(), press.end());
    return Translated(all);
  };
  struct Case {
    double second_ms;
    int second_x, second_y;
    Texts events;
    const char* what;
  };
  const Case cases[] = {
      {1300, 500, 400, {"click", "double-click"}, "quickly, in place"},
      {1500, 504, 396, {"click", "double-click"}, "at the limits of time and radius"},
      {1501, 500, 400, {"click", "click"}, "just too late"},
      {1300, 505, 400, {"click", "click"}, "just too far"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run({press_release(1000, 500, 400), press_release(c.second_ms, c.second_x, c.second_y)}), c.events)
        << c.what;
  }
  // A third quick press starts a new run: its release clicks.
  EXPECT_EQ(run({press_release(0, 500, 400), press_release(100, 500, 400), press_release(200, 500, 400)}),
            (Texts{"click", "double-click", "click"}));
  // Pressed on the picture, dragged off it and released there.
  EXPECT_EQ(Translated({Mouse(wm::LeftDown, 500, 300), Mouse(wm::LeftUp, -5, 300)}), Texts{});
  EXPECT_EQ(Translated({Mouse(wm::LeftDown, 500, 300), Mouse(wm::LeftUp, 500, 736)}), Texts{});
  // The other buttons, and the system's own double-click message, do nothing.
  constexpr unsigned kLeftDoubleClick = 0x0203;  // WM_LBUTTONDBLCLK
  for (const auto& [down, up] : {std::pair{wm::RightDown, wm::RightUp}, std::pair{wm::MiddleDown, wm::MiddleUp}}) {
    EXPECT_EQ(Translated({Mouse(down, 500, 400), Mouse(up, 500, 400), Mouse(down, 500, 400)}), Texts{});
  }
  EXPECT_EQ(Translated({Mouse(kLeftDoubleClick, 500, 400)}), Texts{});
}

TEST(Win32Input, ClosingTheWindowAsksToEnd) {
  EXPECT_EQ(Translated({Win32Message{wm::Close, 0, 0, 0}}), Texts{"close"});
  EXPECT_EQ(Translated({Win32Message{wm::Quit, 0, 0, 0}}), Texts{"close"});
  constexpr unsigned kPaint = 0x000F;  // WM_PAINT
  EXPECT_EQ(Translated({Win32Message{kPaint, 0, 0, 0}}), Texts{});
}

}  // namespace
}  // namespace velmo
