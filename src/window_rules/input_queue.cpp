#include "window_rules/input_queue.h"

namespace velmo {

std::optional<InputEvent> TakeFirst(std::deque<InputEvent>& queue) {
  if (queue.empty()) return std::nullopt;
  InputEvent event = queue.front();
  queue.pop_front();
  return event;
}

}  // namespace velmo
