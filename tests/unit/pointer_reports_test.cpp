// A Wayland pointer's reports turned into the shared pointer rules' events:
// which reports count (the picture's surface, the left button, a press
// held off the window), that a frame's reports act together, and where.

#include "viewer/wayland/pointer_reports.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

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

struct Case {
  const char* what;
  std::function<void(PointerReports&, PointerRules&, std::deque<InputEvent>&)> reports;
  std::vector<std::string> events;
};

TEST(PointerReports, GiveTheSharedRulesWhatAPersonDidOnThePicture) {
  const Case cases[] = {
      {"moves of one frame are one move, to whole pixels rounded down",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(true, 10.5, 20.7);
         p.Motion(30.9, 40.2);
         p.Frame(rules, queue);
       },
       {MoveTo(30, 40)}},
      {"over another surface (the title bar) nothing counts",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(false, 10, 10);
         p.Motion(20, 20);
         p.Button(BTN_LEFT, true, 100);
         p.Button(BTN_LEFT, false, 150);
         p.Frame(rules, queue);
       },
       {}},
      {"after leaving, moves do not count",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(true, 100, 100);
         p.Frame(rules, queue);
         p.Leave();
         p.Motion(50, 50);
         p.Frame(rules, queue);
       },
       {MoveTo(100, 100)}},
      {"a press held and dragged off the window keeps the pointer, left of and above it too",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(true, 100, 100);
         p.Button(BTN_LEFT, true, 100);
         p.Frame(rules, queue);
         p.Motion(-5.5, -0.25);
         p.Frame(rules, queue);
       },
       {MoveTo(100, 100), MoveTo(-6, -1)}},
      {"other buttons are not clicks",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(true, 100, 100);
         p.Button(BTN_RIGHT, true, 100);
         p.Button(BTN_RIGHT, false, 150);
         p.Button(BTN_MIDDLE, true, 200);
         p.Button(BTN_MIDDLE, false, 250);
         p.Frame(rules, queue);
       },
       {MoveTo(100, 100)}},
      {"two quick presses in place: a click, then a double-click",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(true, 200, 200);
         p.Button(BTN_LEFT, true, 1000);
         p.Button(BTN_LEFT, false, 1050);
         p.Frame(rules, queue);
         p.Button(BTN_LEFT, true, 1200);
         p.Frame(rules, queue);
       },
       {MoveTo(200, 200), "click", "double-click"}},
      {"two presses a second apart: two clicks",
       [](auto& p, auto& rules, auto& queue) {
         p.Enter(true, 200, 200);
         p.Button(BTN_LEFT, true, 1000);
         p.Button(BTN_LEFT, false, 1050);
         p.Frame(rules, queue);
         p.Button(BTN_LEFT, true, 2100);
         p.Button(BTN_LEFT, false, 2150);
         p.Frame(rules, queue);
       },
       {MoveTo(200, 200), "click", "click"}},
      {"nothing reported, nothing given",
       [](auto& p, auto& rules, auto& queue) { p.Frame(rules, queue); },
       {}},
  };
  for (const Case& c : cases) {
    PointerReports reports;
    PointerRules rules;
    std::deque<InputEvent> queue;
    c.reports(reports, rules, queue);
    std::vector<std::string> events;
    for (const InputEvent& event : queue) events.push_back(InputText(event));
    EXPECT_EQ(events, c.events) << c.what;
  }
}

// A pointer that goes (its seat lost it) takes its unfinished reports and
// its press with it: the one taken afresh starts clean.
TEST(PointerReports, AFreshPointerKeepsNothingOfTheOneThatWent) {
  PointerReports reports;
  PointerRules rules;
  std::deque<InputEvent> queue;
  reports.Enter(true, 200, 200);
  reports.Button(BTN_LEFT, true, 1000);
  reports.Button(BTN_LEFT, false, 1050);
  reports.Frame(rules, queue);
  reports.Button(BTN_LEFT, true, 1100);  // gone before its frame
  reports = {};
  reports.Frame(rules, queue);
  reports.Enter(true, 200, 200);
  reports.Button(BTN_LEFT, true, 1200);
  reports.Button(BTN_LEFT, false, 1250);
  reports.Frame(rules, queue);
  std::vector<std::string> events;
  for (const InputEvent& event : queue) events.push_back(InputText(event));
  // No double-click from a press counted on the pointer that went.
  EXPECT_EQ(events, (std::vector<std::string>{MoveTo(200, 200), "click", "click"}));
}

}  // namespace
}  // namespace velmo
