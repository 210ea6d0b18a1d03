// The X window's events turned into input events: typed characters as
// Xlib looked them up, the pointer at the window's scale, the left button's
// presses counted into double-clicks (X does not count them), the desktop's
// close. Made up X events: no display needed.

#include "viewer/x11/x_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window_rules/pointer_input.h"
#include "input_text.h"

// After the program's own names: Xlib's headers make some of them macros.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velmo {
namespace {

using testing::InputText;
using Texts = std::vector<std::string>;

constexpr unsigned long kCloseAtom = 301;  // WM_DELETE_WINDOW, as the display interned it

std::string MoveTo(int x, int y, int scale = 1) {
  PointerRules rules;
  rules.SetScale(scale);
  std::deque<InputEvent> queue;
  rules.Move(x, y, queue);
  return InputText(queue.front());
}

XEvent Motion(int x, int y) {
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.x = x;
  event.xmotion.y = y;
  return event;
}

// The server's time is milliseconds.
XEvent Button(bool pressed, unsigned int button, Time time, int x, int y) {
  XEvent event{};
  event.xbutton.type = pressed ? ButtonPress : ButtonRelease;
  event.xbutton.button = button;
  event.xbutton.time = time;
  event.xbutton.x = x;
  event.xbutton.y = y;
  return event;
}

XEvent Message(unsigned long protocol) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(protocol);
  return event;
}

Texts TextsOf(const std::deque<InputEvent>& queue) {
  Texts texts;
  for (const InputEvent& event : queue) texts.push_back(InputText(event));
  return texts;
}

TEST(XInput, KeysTypeTheirLatinOneCharactersAndEscapeIsEscape) {
  struct Case {
    const char* what;
    KeySym keysym;
    std::string typed;
    Texts events;
  };
  const Case cases[] = {
      {"a letter", XK_a, "a", {"key 97"}},
      {"a command character ('/' pauses)", XK_slash, "/", {"key 47"}},
      {"the keypad's digit with Num Lock", XK_KP_5, "5", {"key 53"}},
      {"a Latin-1 letter of another layout, above 127", XK_eacute, "\xE9", {"key 233"}},
      {"Escape, which types a control character, is Escape once", XK_Escape, "\x1B", {"key 27"}},
      {"control characters type nothing", XK_BackSpace, "\b", {}},
      {"nor does Return", XK_Return, "\r", {}},
      {"nor Delete", XK_Delete, "\x7F", {}},
      {"a modifier types nothing", XK_Shift_L, "", {}},
      {"a lookup of two characters gives both, in order", NoSymbol, "ab", {"key 97", "key 98"}},
  };
  for (const Case& c : cases) {
    std::deque<InputEvent> queue;
    XInput::AppendKey(c.keysym, c.typed, queue);
    EXPECT_EQ(TextsOf(queue), c.events) << c.what;
  }
}

TEST(XInput, PointerAndLeftButtonGiveTheSharedRulesWhatAPersonDid) {
  struct Case {
    const char* what;
    int scale;
    std::vector<XEvent> events;
    Texts input;
  };
  const Case cases[] = {
      {"moves in picture pixels; the same place again is no move", 1,
       {Motion(30, 40), Motion(30, 40), Motion(31, 40)},
       {MoveTo(30, 40), MoveTo(31, 40)}},
      {"at scale 2 a move is in half as many picture pixels", 2, {Motion(60, 80)}, {MoveTo(60, 80, 2)}},
      {"a press held and dragged off the window, left of it", 1,
       {Button(true, Button1, 1000, 20, 20), Motion(-5, 30), Button(false, Button1, 1100, -5, 30)},
       {MoveTo(-5, 30)}},
      {"a left click: press and release", 1,
       {Button(true, Button1, 1000, 200, 200), Button(false, Button1, 1050, 200, 200)},
       {"click"}},
      {"two quick presses in place: a click, then a double-click", 1,
       {Button(true, Button1, 1000, 200, 200), Button(false, Button1, 1050, 200, 200),
        Button(true, Button1, 1300, 202, 199)},
       {"click", "double-click"}},
      {"two presses further apart than the double-click time: two clicks", 1,
       {Button(true, Button1, 1000, 200, 200), Button(false, Button1, 1050, 200, 200),
        Button(true, Button1, 1600, 200, 200), Button(false, Button1, 1650, 200, 200)},
       {"click", "click"}},
      {"two quick presses too far apart in place: two clicks", 1,
       {Button(true, Button1, 1000, 200, 200), Button(false, Button1, 1050, 200, 200),
        Button(true, Button1, 1200, 200 + DoubleClickRadius + 1, 200),
        Button(false, Button1, 1250, 200 + DoubleClickRadius + 1, 200)},
       {"click", "click"}},
      {"a third quick press starts a new run: click, double-click, click", 1,
       {Button(true, Button1, 1000, 200, 200), Button(false, Button1, 1050, 200, 200),
        Button(true, Button1, 1200, 200, 200), Button(false, Button1, 1250, 200, 200),
        Button(true, Button1, 1400, 200, 200), Button(false, Button1, 1450, 200, 200)},
       {"click", "double-click", "click"}},
      {"other buttons and the wheel are not clicks", 1,
       {Button(true, Button3, 1000, 200, 200), Button(false, Button3, 1050, 200, 200),
        Button(true, Button4, 1100, 200, 200), Button(false, Button4, 1100, 200, 200)},
       {}},
  };
  for (const Case& c : cases) {
    XInput input;
    input.SetScale(c.scale);
    std::deque<InputEvent> queue;
    for (const XEvent& event : c.events) input.Append(event, kCloseAtom, queue);
    EXPECT_EQ(TextsOf(queue), c.input) << c.what;
  }
}

TEST(XInput, TheDesktopsCloseIsACloseRequestAndNoOtherMessageIs) {
  XInput input;
  std::deque<InputEvent> queue;
  input.Append(Message(kCloseAtom + 1), kCloseAtom, queue);
  EXPECT_TRUE(queue.empty()) << "another protocol's message";
  input.Append(Message(kCloseAtom), kCloseAtom, queue);
  EXPECT_EQ(TextsOf(queue), Texts{"close"});
}

}  // namespace
}  // namespace velmo
