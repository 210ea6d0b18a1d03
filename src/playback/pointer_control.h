#pragma once

#include "playback/playback_state.h"

namespace velmo {

// Pause per frame while scrubbing, in counts.
inline constexpr float ScrubDelay = 10000;

// Pointer-move handler. Normal mode: the position sets the pace. Scrub mode:
// a move down or level steps forward, a move up steps back.
void OnPointerMove(PlaybackState& state, float x, float y);

// Click handler: toggles scrub mode, saving the motion (play state, direction,
// pending command) on the way in and restoring it on the way out.
void OnClick(PlaybackState& state);

}  // namespace velmo
