#pragma once

#include <deque>

#include "window_rules/pointer_input.h"
#include "playback/input_event.h"

union SDL_Event;

namespace velmo {

// Turns SDL events into the input events of the picture surface.
class InputTranslator {
 public:
  // Appends the input events one SDL event stands for, in the order they
  // happen; none for events that steer nothing.
  void Append(const SDL_Event& event, std::deque<InputEvent>& queue);

  // The window shows each picture pixel as `scale` x `scale` device pixels,
  // the unit SDL reports the pointer in.
  void SetScale(int scale) { pointer_.SetScale(scale); }

 private:
  PointerRules pointer_;
};

}  // namespace velmo
