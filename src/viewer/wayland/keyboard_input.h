#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "playback/input_event.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace velmo {

// A Wayland keyboard's reports turned into typed characters through
// xkbcommon: the compositor's keymap (any layout, the keypad, the lock
// keys), no compose sequences (the commands are plain characters), and key
// repeat timed here, as the compositor asks, since Wayland leaves it to the
// client.
class KeyboardInput {
 public:
  using Clock = std::chrono::steady_clock;

  KeyboardInput();
  ~KeyboardInput();
  KeyboardInput(const KeyboardInput&) = delete;
  KeyboardInput& operator=(const KeyboardInput&) = delete;

  // wl_keyboard.keymap in the text format; false if it cannot be read.
  bool SetKeymap(const char* text, std::size_t size);
  void SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  // wl_keyboard.repeat_info: characters a second (0: no repeat), delay in ms.
  void SetRepeat(std::int32_t rate, std::int32_t delay_ms);

  // A key (evdev code) pressed or released at `now`: its characters queued.
  void Key(std::uint32_t key, bool pressed, Clock::time_point now, std::deque<InputEvent>& queue);
  // The window lost the keyboard: no key is held any more.
  void Leave();

  // When the held key types again; nothing when none repeats.
  std::optional<Clock::time_point> NextRepeat() const;
  // Queues the repeats due by `now`.
  void Repeat(Clock::time_point now, std::deque<InputEvent>& queue);

 private:
  void Type(std::uint32_t keycode, std::deque<InputEvent>& queue);

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  std::int32_t rate_ = 25;
  Clock::duration delay_ = std::chrono::milliseconds(600);
  std::optional<std::uint32_t> held_;  // the xkb keycode that repeats
  Clock::time_point next_repeat_{};
};

}  // namespace velmo
