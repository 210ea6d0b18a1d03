#include "viewer/browser/page_viewer.h"

#include <chrono>
#include <cmath>

#include "viewer/browser/page_imports.h"
#include "window_rules/input_queue.h"

namespace velmo {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// A reading of the page's clock as the loop's time.
ViewerPort::Clock::time_point TimePoint(double ms) {
  return ViewerPort::Clock::time_point(std::chrono::duration_cast<ViewerPort::Clock::duration>(Milliseconds(ms)));
}

// A reading of the page's clock at which Now() has reached `deadline`, a
// rounding past it at most: the page ends a wait on that reading, so both
// sides agree on when a wait is over. Nanoseconds through milliseconds and
// back round; a deadline a rounding short would have the page answer every
// wait at once until its clock ticks over, and the loop spin until then.
double DeadlineMs(ViewerPort::Clock::time_point deadline) {
  double ms = std::chrono::duration_cast<Milliseconds>(deadline.time_since_epoch()).count();
  while (TimePoint(ms) < deadline) ms = std::nextafter(ms, HUGE_VAL);
  return ms;
}

}  // namespace

void PageViewer::LoadFrame(int slot) { velmo_load_frame(slot); }

void PageViewer::ShowFrame(int slot) {
  // The canvas keeps what was drawn: the same picture again draws nothing.
  if (slot == shown_slot_) return;
  shown_slot_ = slot;
  velmo_show_frame(slot);
}

void PageViewer::TakePageEvents() {
  PageEvent event;
  while (queued_.empty() && velmo_take_event(&event) != 0) input_.Append(event, queued_);
}

std::optional<InputEvent> PageViewer::PollEvent() {
  TakePageEvents();
  return TakeFirst(queued_);
}

std::optional<InputEvent> PageViewer::WaitEvent(Clock::time_point deadline) {
  const double deadline_ms = DeadlineMs(deadline);
  TakePageEvents();
  while (queued_.empty() && Now() < deadline) {
    velmo_wait_event(deadline_ms);
    TakePageEvents();
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> PageViewer::WaitForScreen(Clock::time_point deadline) {
  TakePageEvents();
  if (queued_.empty() && Now() < deadline) {
    velmo_wait_screen(DeadlineMs(deadline));
    TakePageEvents();
  }
  return TakeFirst(queued_);
}

ViewerPort::Clock::time_point PageViewer::Now() { return TimePoint(velmo_now_ms()); }

}  // namespace velmo
