#pragma once

#include <optional>

#include "playback/input_event.h"
#include "playback/playback_state.h"

namespace velmo {

inline constexpr char16_t EscapeCode = 27;

// The command a typed character asks for; nothing for characters that steer
// nothing. Exact match: no case folding, no layout guessing.
std::optional<Command> CommandForCharacter(char16_t code);

// Key-press handler: Escape ends the program, a mapped character leaves its
// command pending.
Flow OnKeyPress(PlaybackState& state, char16_t code);

}  // namespace velmo
