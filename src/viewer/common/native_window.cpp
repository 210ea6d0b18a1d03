#include "viewer/common/native_window.h"

#include <algorithm>
#include <utility>

#include "window_rules/input_queue.h"

namespace velmo {
namespace {

// At the fastest pace the loop asks for input after every step, thousands
// of times a second: the connection is read at most once a millisecond,
// which no one can tell (a fast mouse reports at 1000 Hz, a fast screen
// refreshes every 4 ms), instead of a system call or two each time.
constexpr auto kReadInterval = std::chrono::milliseconds(1);

}  // namespace

void NativeWindow::LoadFrame(int slot) {
  // Frame 0 comes from the decoding started with the window; the others are
  // decoded here, one by one, between rounds of events.
  pictures_.Load(slot);
}

void NativeWindow::ShowFrame(int slot) {
  // The same picture again (as in every pause while paused) is no step.
  if (slot != shown_slot_) pictures_.Pace().Stepped(slot);
  Show(slot);
}

void NativeWindow::ShowSteps(int slot, std::int64_t steps) {
  pictures_.Pace().Stepped(slot, steps);
  Show(slot);
}

void NativeWindow::Show(int slot) {
  // The same picture again is on screen already, or on its way; a repaint
  // still shows it.
  if (slot == shown_slot_) return;
  shown_slot_ = slot;
  unsent_ = true;
  SendDuePicture();
}

void NativeWindow::SendDuePicture() {
  // Until the screen can take it, it waits: the wait for events sends it
  // then, unless a newer picture has taken its place by that time.
  if (unsent_ && CanTakePicture()) unsent_ = !Present();
}

void NativeWindow::PrepareExpectedFrame(Clock::time_point deadline) {
  const int slot = std::exchange(expected_slot_, -1);
  if (slot < 0 || !pictures_.Loaded(slot)) return;
  // A picture due before the next refresh would likely be passed over.
  const auto refresh = NextRefresh();
  if (unsent_ || (refresh && deadline < *refresh)) return;
  DrawAhead(slot);
}

std::optional<InputEvent> NativeWindow::PollEvent() {
  if (queued_.empty()) {
    const auto now = Clock::now();
    if (now - last_read_ >= kReadInterval) {
      Pump(NoWait);
      last_read_ = Clock::now();
    } else {
      ServeRead();
    }
    TakeDueInput(now);
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> NativeWindow::WaitEvent(Clock::time_point deadline) { return WaitUntil(deadline, false); }

std::optional<InputEvent> NativeWindow::WaitForScreen(Clock::time_point deadline) {
  // A screen kept time with by the clock takes a picture a refresh after
  // the last one sent; one that says when it can is waited on.
  if (const auto refresh = NextRefresh()) return WaitUntil(std::min(deadline, std::max(Clock::now(), *refresh)), false);
  return WaitUntil(deadline, true);
}

std::optional<InputEvent> NativeWindow::WaitUntil(Clock::time_point limit, bool for_screen) {
  // The pause has begun: the time to make the next picture is now, not
  // when it is due.
  PrepareExpectedFrame(limit);
  while (queued_.empty()) {
    // A screen that can take a picture takes the loop's next one, not one
    // left waiting from before.
    if (for_screen && CanTakePicture()) break;
    SendDuePicture();
    TakeDueInput(Clock::now());
    if (!queued_.empty()) break;
    // A picture waiting for the refresh, or input falling due, wakes the
    // wait when it comes.
    auto wake = limit;
    if (const auto refresh = NextRefresh(); unsent_ && refresh) wake = std::min(wake, *refresh);
    if (const auto due = NextDueInput()) wake = std::min(wake, *due);
    if (Clock::now() >= wake) {
      if (wake == limit) break;
      continue;
    }
    Pump(wake);
    last_read_ = Clock::now();
  }
  return TakeFirst(queued_);
}

}  // namespace velmo
