#pragma once

#include <deque>

#include "playback/input_event.h"

union SDL_Event;

namespace velmo {

// Appends the input events of the picture surface that one SDL event stands
// for, in the order they happen; none for events that steer nothing.
void AppendInputEvents(const SDL_Event& event, std::deque<InputEvent>& queue);

}  // namespace velmo
