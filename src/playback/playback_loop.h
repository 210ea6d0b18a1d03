#pragma once

#include <cstdint>
#include <optional>

#include "playback/input_event.h"
#include "playback/playback_state.h"
#include "playback/viewer_port.h"

namespace velmo {

// Start pace: one count is a microsecond, so about one frame a second.
inline constexpr float StartDelay = 1000000;

// The first half of an iteration (docs/rules.md): carry out the pending
// command, if any, then move Frame the way the play state and direction go.
void AdvanceFrame(PlaybackState& state);

// The store slot the loop shows: the Frame itself; nothing for a Frame
// outside the store.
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

// Whether the coming iterations only step the frame one way, each like the
// last, until an event arrives: playing (or heading backward) with no
// command pending.
bool PlaysSteadily(const PlaybackState& state);

// The iterations of a loop that plays steadily, for a viewer that shows
// pictures only at its refreshes: instead of waking for every step, wakes
// when the next step is due and the screen can take a picture, and at each
// event; then makes at once every step the clock says has passed since the
// run began, each pause PauseCounts(Delay) microseconds (one for none).
// An event ends the run at the end of the pause it arrived in, as
// PauseAfterFrame does, with the frame the steps until then give.
Flow PlaySteadily(PlaybackState& state, ViewerPort& viewer);

// The pause after each frame: a timed wait of PauseCounts(Delay) microseconds
// that handles events as they arrive, then one round of event processing.
// While the loop plays steadily before a viewer that shows at its
// refreshes, PlaySteadily stands in for this pause and the iterations after.
Flow PauseAfterFrame(PlaybackState& state, ViewerPort& viewer);

// One iteration of the loop: advance, show, name the frame that comes next
// if nothing intervenes, pause.
Flow RunIteration(PlaybackState& state, ViewerPort& viewer);

// Whether the loop is at rest: its next iteration would change no field and
// show the picture already shown, and so would every one after it until an
// event arrives (paused, or showing nothing).
bool AtRest(const PlaybackState& state);

// Time from the start of a run of equal pauses, `pause_us` each, to the end
// of the pause in which something arriving `arrival_us` after that start
// falls: the moment the loop would handle it.
std::int64_t EndOfPauseHolding(std::int64_t arrival_us, std::int64_t pause_us);

// Stands in for the iterations of a loop at rest, which would only repeat
// themselves: sleeps until an event arrives, handles it, and returns at the
// end of the pause in which the loop would have handled it, handling what
// else arrives until then.
Flow RestUntilInput(PlaybackState& state, ViewerPort& viewer);

// Loads the frames and plays them until a handler ends the program; rests
// while nothing can change.
void RunPlayback(PlaybackState& state, ViewerPort& viewer);

}  // namespace velmo
