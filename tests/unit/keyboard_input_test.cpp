#include "viewer/wayland/keyboard_input.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input_text.h"

namespace velmo {
namespace {

using testing::InputText;
using Texts = std::vector<std::string>;
using Clock = KeyboardInput::Clock;

// The keymap text a compositor sends for this layout, as xkbcommon makes it
// from the system's keyboard data.
std::string KeymapText(const char* layout) {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                      xkb_context_unref);
  const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
  if (!keymap) return {};
  std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                   std::free);
  return std::string(text.get()) + '\0';  // sent with its NUL
}

class KeyboardInputTest : public ::testing::Test {
 protected:
  void Load(const char* layout) {
    const std::string text = KeymapText(layout);
    ASSERT_FALSE(text.empty()) << "no keyboard data for " << layout << " (xkb-data)";
    ASSERT_TRUE(keys_.SetKeymap(text.data(), text.size()));
  }
  // Presses and releases `key` with these modifier masks held (the
  // compositor reports modifiers apart from keys).
  Texts Tap(std::uint32_t key, std::uint32_t depressed = 0, std::uint32_t locked = 0) {
    keys_.SetModifiers(depressed, 0, locked, 0);
    std::deque<InputEvent> queue;
    keys_.Key(key, true, now_, queue);
    keys_.Key(key, false, now_, queue);
    keys_.SetModifiers(0, 0, locked, 0);
    Texts texts;
    for (const InputEvent& event : queue) texts.push_back(InputText(event));
    return texts;
  }

  static constexpr std::uint32_t kShift = 1u << 0;  // the usual order of xkb's modifier indices
  static constexpr std::uint32_t kControl = 1u << 2;
  static constexpr std::uint32_t kNumLock = 1u << 4;
  KeyboardInput keys_;
  Clock::time_point now_{};
};

TEST_F(KeyboardInputTest, KeysTypeTheCharactersOfTheLayout) {
  ASSERT_NO_FATAL_FAILURE(Load("us"));
  struct Case {
    std::uint32_t key, depressed, locked;
    Texts typed;
    const char* what;
  };
  const Case cases[] = {
      {KEY_EQUAL, kShift, 0, {"key 43"}, "Shift+= types +"},
      {KEY_EQUAL, 0, 0, {"key 61"}, "= alone"},
      {KEY_MINUS, 0, 0, {"key 45"}, "-"},
      {KEY_SLASH, 0, 0, {"key 47"}, "/"},
      {KEY_8, kShift, 0, {"key 42"}, "Shift+8 types *"},
      {KEY_SPACE, 0, 0, {"key 32"}, "Space"},
      {KEY_KPPLUS, 0, 0, {"key 43"}, "keypad +"},
      {KEY_KPASTERISK, 0, 0, {"key 42"}, "keypad *"},
      {KEY_KPDOT, 0, kNumLock, {"key 46"}, "keypad . with Num Lock"},
      {KEY_ESC, 0, 0, {"key 27"}, "Escape"},
      {KEY_A, kControl, 0, {}, "Ctrl+A types no control character"},
      {KEY_ENTER, 0, 0, {}, "Return types no control character"},
      {KEY_LEFTSHIFT, 0, 0, {}, "Shift alone"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tap(c.key, c.depressed, c.locked), c.typed) << c.what;
}

TEST_F(KeyboardInputTest, AnotherLayoutTypesItsOwnCharacters) {
  // On a German keyboard + is the key right of Ü, unshifted; * is on it with Shift.
  ASSERT_NO_FATAL_FAILURE(Load("de"));
  EXPECT_EQ(Tap(KEY_RIGHTBRACE), Texts{"key 43"});
  EXPECT_EQ(Tap(KEY_RIGHTBRACE, kShift), Texts{"key 42"});
  EXPECT_EQ(Tap(KEY_SLASH), Texts{"key 45"});  // - where US has /
}

TEST_F(KeyboardInputTest, AHeldKeyRepeatsAsTheCompositorAsks) {
  ASSERT_NO_FATAL_FAILURE(Load("us"));
  keys_.SetRepeat(25, 600);  // 25 a second after 600 ms
  std::deque<InputEvent> queue;
  const Clock::time_point t0{};
  keys_.Key(KEY_DOT, true, t0, queue);
  ASSERT_EQ(queue.size(), 1u);
  ASSERT_TRUE(keys_.NextRepeat());
  EXPECT_EQ(*keys_.NextRepeat(), t0 + std::chrono::milliseconds(600));
  keys_.Repeat(t0 + std::chrono::milliseconds(599), queue);
  EXPECT_EQ(queue.size(), 1u) << "before the delay";
  keys_.Repeat(t0 + std::chrono::milliseconds(600), queue);
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_EQ(*keys_.NextRepeat(), t0 + std::chrono::milliseconds(640));
  keys_.Key(KEY_DOT, false, t0 + std::chrono::milliseconds(650), queue);
  EXPECT_FALSE(keys_.NextRepeat()) << "released";
  // Rate 0 (a desktop with key repeat off): no repeat at all, even asked
  // for one with a key held; a modifier never repeats.
  keys_.Key(KEY_DOT, true, t0, queue);
  keys_.SetRepeat(0, 600);
  const std::size_t typed = queue.size();
  keys_.Repeat(t0 + std::chrono::seconds(5), queue);
  EXPECT_EQ(queue.size(), typed) << "repeated at rate 0";
  keys_.Key(KEY_DOT, true, t0, queue);
  EXPECT_FALSE(keys_.NextRepeat());
  keys_.Repeat(t0 + std::chrono::seconds(5), queue);
  keys_.SetRepeat(-1, 600);
  keys_.Key(KEY_DOT, true, t0, queue);
  keys_.Repeat(t0 + std::chrono::seconds(5), queue);
  EXPECT_EQ(queue.size(), typed + 2) << "a negative rate repeats nothing either";
  keys_.SetRepeat(25, 600);
  keys_.Key(KEY_LEFTSHIFT, true, t0, queue);
  EXPECT_FALSE(keys_.NextRepeat());
}

TEST_F(KeyboardInputTest, LosingTheKeyboardStopsTheRepeat) {
  ASSERT_NO_FATAL_FAILURE(Load("us"));
  std::deque<InputEvent> queue;
  keys_.Key(KEY_DOT, true, now_, queue);
  ASSERT_TRUE(keys_.NextRepeat());
  keys_.Leave();
  EXPECT_FALSE(keys_.NextRepeat());
}

TEST(KeyboardInputWithoutKeymap, TypesNothingAndRefusesABrokenMap) {
  KeyboardInput keys;
  std::deque<InputEvent> queue;
  keys.Key(KEY_DOT, true, {}, queue);
  EXPECT_TRUE(queue.empty());
  const std::string broken = "xkb_keymap { nonsense";
  EXPECT_FALSE(keys.SetKeymap(broken.data(), broken.size()));
}

}  // namespace
}  // namespace velmo
