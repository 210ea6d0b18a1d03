#pragma once

#include <deque>

#include "playback/input_event.h"
#include "viewer/browser/page_event.h"
#include "window_rules/pointer_input.h"

namespace velmo {

// Turns what the page reports into the input events of the picture surface.
class PageInput {
 public:
  // Appends the input events one page event stands for, in order.
  void Append(const PageEvent& event, std::deque<InputEvent>& queue);

 private:
  PointerRules pointer_;  // the page's canvas pixels are picture pixels
  ClickCounter clicks_;
  int last_clicks_ = 0;  // the count of the last press
};

}  // namespace velmo
