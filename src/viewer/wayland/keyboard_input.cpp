#include "viewer/wayland/keyboard_input.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <string>

#include "window_rules/utf8.h"
#include "playback/keyboard_commands.h"

namespace velmo {
namespace {

// Evdev key codes are 8 below the X key codes xkbcommon counts in.
constexpr std::uint32_t kXkbOffset = 8;

}  // namespace

KeyboardInput::KeyboardInput() : context_(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES)) {}

KeyboardInput::~KeyboardInput() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

bool KeyboardInput::SetKeymap(const char* text, std::size_t size) {
  if (context_ == nullptr) return false;
  // The compositor's map ends in a NUL it counts in `size`; without one, a
  // copy gets it.
  const std::string copy(text, size > 0 && text[size - 1] == '\0' ? size - 1 : size);
  xkb_keymap* keymap = xkb_keymap_new_from_string(context_, copy.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return false;
  xkb_state* state = xkb_state_new(keymap);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    return false;
  }
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  held_.reset();
  return true;
}

void KeyboardInput::SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                 std::uint32_t group) {
  if (state_ != nullptr) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void KeyboardInput::SetRepeat(std::int32_t rate, std::int32_t delay_ms) {
  rate_ = rate;
  delay_ = std::chrono::milliseconds(delay_ms);
  if (rate_ <= 0) held_.reset();
}

void KeyboardInput::Type(std::uint32_t keycode, std::deque<InputEvent>& queue) {
  // Escape is the one key that acts as a key; every other command comes from
  // the characters typed, so the keypad and any layout work.
  if (xkb_state_key_get_one_sym(state_, keycode) == XKB_KEY_Escape) {
    queue.push_back(KeyPress{EscapeCode});
    return;
  }
  char text[64];
  const int length = xkb_state_key_get_utf8(state_, keycode, text, sizeof text);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return;
  for (char16_t unit : Utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(length)))) {
    // Control characters (Ctrl with a letter) type nothing, as on X.
    if (unit < 0x20 || unit == 0x7F) continue;
    queue.push_back(KeyPress{unit});
  }
}

void KeyboardInput::Key(std::uint32_t key, bool pressed, Clock::time_point now, std::deque<InputEvent>& queue) {
  if (state_ == nullptr) return;
  const std::uint32_t keycode = key + kXkbOffset;
  if (!pressed) {
    if (held_ == keycode) held_.reset();
    return;
  }
  Type(keycode, queue);
  if (rate_ > 0 && xkb_keymap_key_repeats(keymap_, keycode)) {
    held_ = keycode;
    next_repeat_ = now + delay_;
  } else {
    held_.reset();
  }
}

void KeyboardInput::Leave() { held_.reset(); }

std::optional<KeyboardInput::Clock::time_point> KeyboardInput::NextRepeat() const {
  if (!held_) return std::nullopt;
  return next_repeat_;
}

void KeyboardInput::Repeat(Clock::time_point now, std::deque<InputEvent>& queue) {
  // A rate of 0 (or below, which the protocol's signed value allows) means
  // no repeat: checked before it divides.
  if (!held_ || rate_ <= 0 || next_repeat_ > now) return;
  const Clock::duration interval = std::chrono::microseconds(1000000 / rate_);
  Type(*held_, queue);
  // Repeats missed while the program was busy are dropped, not piled up.
  next_repeat_ = std::max(next_repeat_ + interval, now);
}

}  // namespace velmo
