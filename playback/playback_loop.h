#pragma once

#include <cstdint>
#include <optional>

#include "playback/input_event.h"
#include "playback/playback_state.h"
#include "playback/viewer_port.h"

namespace velmo {

// Start pace: one count is a microsecond, so about one frame a second.
inline constexpr float StartDelay = 1000000;

// Steps 1-3 of an iteration: turn a pending one-shot command into a play
// state, then advance Frame by the regular and the reverse step.
void AdvanceFrame(PlaybackState& state);

// The store slot the loop shows for the current Frame and Page; nothing when
// it would lie outside the store.
std::optional<int> SlotToShow(const PlaybackState& state);

// Counts (microseconds) of the pause after a frame: floor(Delay) + 1 for a
// non-negative Delay, none for a negative one.
std::int64_t PauseCounts(float delay);

// Hands one input event to its handler.
Flow HandleInput(PlaybackState& state, const InputEvent& event);

// Dispatches every queued event.
Flow ProcessPendingEvents(PlaybackState& state, ViewerPort& viewer);

// Fills the store in order: slot 0, shown at once, then slots 1 .. 23, each
// followed by one round of event processing.
Flow LoadFrameStore(PlaybackState& state, ViewerPort& viewer);

// The state playback starts from once the store is loaded; fields a handler
// wrote during loading keep their values unless set here.
void StartPlayback(PlaybackState& state);

// The pause after each frame: a timed wait of PauseCounts(Delay) microseconds
// that handles events as they arrive, then one round of event processing.
Flow PauseAfterFrame(PlaybackState& state, ViewerPort& viewer);

// One iteration of the loop: advance, show, pause.
Flow RunIteration(PlaybackState& state, ViewerPort& viewer);

// Loads the frames and plays them until a handler ends the program.
void RunPlayback(PlaybackState& state, ViewerPort& viewer);

}  // namespace velmo
