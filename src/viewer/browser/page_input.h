#pragma once

#include <deque>
#include <optional>
#include <utility>

#include "playback/input_event.h"
#include "viewer/browser/page_event.h"

namespace velmo {

// Two presses of the primary button make a double-click when they come
// within this time and this distance on both axes, as on the desktop.
inline constexpr double DoubleClickMs = 500;
inline constexpr int DoubleClickRadius = 4;

// Turns what the page reports into the input events of the picture surface.
class PageInput {
 public:
  // Appends the input events one page event stands for, in order.
  void Append(const PageEvent& event, std::deque<InputEvent>& queue);

 private:
  struct PressAt {
    int x = 0, y = 0;
    double time_ms = 0;
    int count = 0;  // presses in a row, each close to the one before
  };
  std::optional<std::pair<int, int>> last_pointer_;
  std::optional<PressAt> last_press_;
};

}  // namespace velmo
