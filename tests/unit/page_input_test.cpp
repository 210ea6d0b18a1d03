#include "viewer/browser/page_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input_text.h"

namespace velmo {
namespace {

using testing::InputText;

PageEvent Typed(const char* utf8) {
  PageEvent event{PageEventKind::Text};
  event.length = static_cast<int>(std::strlen(utf8));
  std::memcpy(event.text, utf8, static_cast<std::size_t>(event.length));
  return event;
}
PageEvent At(PageEventKind kind, int x, int y, double time_ms = 0) {
  PageEvent event{kind};
  event.x = x;
  event.y = y;
  event.time_ms = time_ms;
  return event;
}

std::vector<std::string> Translated(const std::vector<PageEvent>& events) {
  PageInput input;
  std::deque<InputEvent> queue;
  for (const PageEvent& event : events) input.Append(event, queue);
  std::vector<std::string> texts;
  for (const InputEvent& event : queue) texts.push_back(InputText(event));
  return texts;
}

using Texts = std::vector<std::string>;
using Kind = PageEventKind;

TEST(PageInput, TypedTextBecomesOneKeyPressPerUtf16UnitAndEscapeIsCode27) {
  EXPECT_EQ(Translated({Typed("+"), Typed("\xC3\xA9"), Typed("\xF0\x9F\x98\x80"), PageEvent{Kind::Escape}}),
            (Texts{"key 43", "key 233", "key 55357", "key 56832", "key 27"}));
}

TEST(PageInput, MovesAreInPictureUnitsAndTheSamePixelTwiceIsNoMove) {
  EXPECT_EQ(Translated({At(Kind::Move, 1016, 736), At(Kind::Move, 1016, 736), At(Kind::Move, 2, 2),
                        At(Kind::Move, -40, 0)}),
            (Texts{"move 14.883 28.672", "move 0.000 0.000", "move -0.616 -0.078"}));
}

TEST(PageInput, ClicksAndDoubleClicks) {
  struct Case {
    const char* what;
    std::vector<PageEvent> events;
    Texts expected;
  };
  const Case cases[] = {
      {"a press and a release on the picture", {At(Kind::Press, 10, 10), At(Kind::Release, 10, 10)}, {"click"}},
      {"released off the picture", {At(Kind::Press, 10, 10), At(Kind::Release, -1, 10)}, {}},
      {"a finger lifted after a drag", {At(Kind::Press, 10, 10), At(Kind::DragRelease, 90, 10)}, {}},
      {"two presses within half a second, 4 pixels apart",
       {At(Kind::Press, 10, 10, 0), At(Kind::Release, 10, 10, 50), At(Kind::Press, 14, 6, 500),
        At(Kind::Release, 14, 6, 550)},
       {"click", "double-click"}},
      {"5 pixels apart",
       {At(Kind::Press, 10, 10, 0), At(Kind::Release, 10, 10, 50), At(Kind::Press, 15, 10, 100),
        At(Kind::Release, 15, 10, 150)},
       {"click", "click"}},
      {"more than half a second apart",
       {At(Kind::Press, 10, 10, 0), At(Kind::Release, 10, 10, 50), At(Kind::Press, 10, 10, 500.5),
        At(Kind::Release, 10, 10, 550)},
       {"click", "click"}},
      {"a third quick press starts over",
       {At(Kind::Press, 10, 10, 0), At(Kind::Release, 10, 10, 10), At(Kind::Press, 10, 10, 100),
        At(Kind::Release, 10, 10, 110), At(Kind::Press, 10, 10, 200), At(Kind::Release, 10, 10, 210)},
       {"click", "double-click", "click"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Translated(c.events), c.expected) << c.what;
}

}  // namespace
}  // namespace velmo
