#pragma once

#include <deque>
#include <optional>

#include "playback/input_event.h"

namespace velmo {

// Input events a front end has translated but the loop has not yet taken:
// one report from the toolkit can stand for several (typed text, a pointer
// frame), which the loop takes one at a time, oldest first.

// The oldest queued event, taken off the queue; nothing when it is empty.
std::optional<InputEvent> TakeFirst(std::deque<InputEvent>& queue);

}  // namespace velmo
