// A Wayland touch screen's reports turned into the shared pointer rules'
// events, as the page takes a finger: a tap is a move and a click, a
// double tap ends the program, a drag moves without a click, one finger
// steers, a cancelled touch is no press.

#include "viewer/wayland/touch_reports.h"

#include "viewer/wayland/pointer_reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input_text.h"

namespace velmo {
namespace {

using testing::InputText;

// The events the shared rules give for a move to window pixel (x, y), alone.
std::string MoveTo(int x, int y) {
  PointerRules rules;
  std::deque<InputEvent> queue;
  rules.Move(x, y, queue);
  return InputText(queue.front());
}

// Finger `id` taps at (x, y) at `time` ms, each report in its own frame.
void Tap(TouchReports& t, PointerRules& rules, std::deque<InputEvent>& queue, int id, double x, double y,
         std::uint32_t time) {
  t.Down(id, true, x, y, time);
  t.Frame(rules, queue);
  t.Up(id);
  t.Frame(rules, queue);
}

struct Case {
  const char* what;
  std::function<void(TouchReports&, PointerRules&, std::deque<InputEvent>&)> reports;
  std::vector<std::string> events;
};

TEST(TouchReports, GiveTheSharedRulesWhatAFingerDidOnThePicture) {
  const Case cases[] = {
      {"a tap: the pointer arrives, to whole pixels rounded down, and clicks",
       [](auto& t, auto& rules, auto& queue) { Tap(t, rules, queue, 0, 100.5, 80.7, 1000); },
       {MoveTo(100, 80), "click"}},
      {"down and up in one frame: still a tap",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(3, true, 50, 60, 1000);
         t.Up(3);
         t.Frame(rules, queue);
       },
       {MoveTo(50, 60), "click"}},
      {"a double tap in place ends the program after its first click",
       [](auto& t, auto& rules, auto& queue) {
         Tap(t, rules, queue, 0, 200, 200, 1000);
         Tap(t, rules, queue, 1, 200, 200, 1200);
       },
       {MoveTo(200, 200), "click", "double-click"}},
      {"a double tap a finger's width apart still ends it",
       [](auto& t, auto& rules, auto& queue) {
         Tap(t, rules, queue, 0, 200, 200, 1000);
         Tap(t, rules, queue, 1, 200 + DoubleTapRadius, 200 - DoubleTapRadius, 1200);
       },
       {MoveTo(200, 200), "click", MoveTo(210, 190), "double-click"}},
      {"two quick taps farther apart are two clicks",
       [](auto& t, auto& rules, auto& queue) {
         Tap(t, rules, queue, 0, 200, 200, 1000);
         Tap(t, rules, queue, 1, 200 + DoubleTapRadius + 1, 200, 1200);
       },
       {MoveTo(200, 200), "click", MoveTo(211, 200), "click"}},
      {"two taps in place a second apart are two clicks",
       [](auto& t, auto& rules, auto& queue) {
         Tap(t, rules, queue, 0, 200, 200, 1000);
         Tap(t, rules, queue, 1, 200, 200, 2000);
       },
       {MoveTo(200, 200), "click", "click"}},
      {"two quick taps across the compositor clock's wrap are a double tap",
       [](auto& t, auto& rules, auto& queue) {
         Tap(t, rules, queue, 0, 200, 200, 0xFFFFFF00u);
         Tap(t, rules, queue, 1, 200, 200, 0x40);
       },
       {MoveTo(200, 200), "click", "double-click"}},
      {"a second finger while the first is down counts for nothing",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(0, true, 100, 100, 1000);
         t.Frame(rules, queue);
         t.Down(1, true, 300, 300, 1100);
         t.Motion(1, 310, 310);
         t.Frame(rules, queue);
         t.Up(1);
         t.Frame(rules, queue);
         t.Up(0);
         t.Frame(rules, queue);
       },
       {MoveTo(100, 100), "click"}},
      {"a drag moves, off the window too, and its lift is no click",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(0, true, 100, 100, 1000);
         t.Frame(rules, queue);
         t.Motion(0, 100, 150);
         t.Frame(rules, queue);
         t.Motion(0, -5.5, -0.25);
         t.Frame(rules, queue);
         t.Up(0);
         t.Frame(rules, queue);
       },
       {MoveTo(100, 100), MoveTo(100, 150), MoveTo(-6, -1)}},
      {"a finger that wanders no farther than a tap may still taps",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(0, true, 100, 100, 1000);
         t.Motion(0, 100 + TapSlop, 100 - TapSlop);
         t.Frame(rules, queue);
         t.Up(0);
         t.Frame(rules, queue);
       },
       {MoveTo(110, 90), "click"}},
      {"a cancelled touch is no click, and no first tap of a double tap",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(0, true, 200, 200, 1000);
         t.Frame(rules, queue);
         t.Cancel();
         t.Up(0);
         t.Frame(rules, queue);
         Tap(t, rules, queue, 1, 200, 200, 1200);
       },
       {MoveTo(200, 200), "click"}},
      {"a touch cancelled within its frame gives nothing",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(0, true, 200, 200, 1000);
         t.Cancel();
         t.Frame(rules, queue);
       },
       {}},
      {"a finger down off the picture (the title bar) counts for nothing, nor while it stays",
       [](auto& t, auto& rules, auto& queue) {
         t.Down(0, false, 10, 10, 1000);
         t.Motion(0, 200, 200);
         t.Frame(rules, queue);
         t.Up(0);
         t.Frame(rules, queue);
       },
       {}},
      {"nothing reported, nothing given",
       [](auto& t, auto& rules, auto& queue) { t.Frame(rules, queue); },
       {}},
  };
  for (const Case& c : cases) {
    TouchReports touches;
    PointerRules rules;
    std::deque<InputEvent> queue;
    c.reports(touches, rules, queue);
    std::vector<std::string> events;
    for (const InputEvent& event : queue) events.push_back(InputText(event));
    EXPECT_EQ(events, c.events) << c.what;
  }
}

// The finger and the mouse steer through the same rules: a tap where the
// pointer already is makes no second move (in scrub mode, no step).
TEST(TouchReports, ShareThePointersRules) {
  PointerReports pointer;
  TouchReports touches;
  PointerRules rules;
  std::deque<InputEvent> queue;
  pointer.Enter(true, 100, 100);
  pointer.Frame(rules, queue);
  Tap(touches, rules, queue, 0, 100, 100, 1000);
  std::vector<std::string> events;
  for (const InputEvent& event : queue) events.push_back(InputText(event));
  EXPECT_EQ(events, (std::vector<std::string>{MoveTo(100, 100), "click"}));
}

}  // namespace
}  // namespace velmo
