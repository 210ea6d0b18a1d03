#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "playback/viewer_port.h"

namespace velmo::testing {

// A viewer on a virtual clock: events are scheduled at virtual times, waits
// jump the clock forward, and every call is recorded for the test to read.
class FakeViewer : public ViewerPort {
 public:
  // Schedules an event to arrive `at_us` microseconds after the start.
  void At(std::int64_t at_us, InputEvent event) {
    auto it = events_.begin();
    while (it != events_.end() && it->first <= at_us) ++it;
    events_.insert(it, {at_us, std::move(event)});
  }
  // Schedules an event to arrive now.
  void Queue(InputEvent event) { At(NowUs(), std::move(event)); }

  void LoadFrame(int slot) override { calls.push_back("load " + std::to_string(slot)); }
  void ShowFrame(int slot) override {
    calls.push_back("show " + std::to_string(slot));
    shown.push_back(slot);
    shown_at.push_back(now_us_);
  }
  void ExpectFrame(int slot) override { expected.push_back(slot); }
  std::optional<InputEvent> PollEvent() override {
    if (events_.empty() || events_.front().first > NowUs()) {
      calls.push_back("poll");
      return std::nullopt;
    }
    return Take();
  }
  std::optional<InputEvent> WaitEvent(Clock::time_point deadline) override {
    const std::int64_t deadline_us = ToUs(deadline);
    waits.push_back(deadline_us - NowUs());
    if (!events_.empty() && events_.front().first <= deadline_us) {
      now_us_ = std::max(now_us_, events_.front().first);
      return Take();
    }
    now_us_ = std::max(now_us_, deadline_us);
    return std::nullopt;
  }
  Clock::time_point Now() override { return Clock::time_point(std::chrono::microseconds(now_us_)); }

  std::int64_t NowUs() const { return now_us_; }

  std::vector<int> shown;                // slots shown, in order
  std::vector<std::int64_t> shown_at;    // when each of them was shown, in microseconds
  std::vector<int> expected;             // slots named as coming next, in order
  std::vector<std::int64_t> waits;       // length of each wait asked for, in microseconds
  std::vector<std::string> calls;        // every load, show and empty poll, in order

 private:
  static std::int64_t ToUs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  }
  InputEvent Take() {
    InputEvent event = std::move(events_.front().second);
    events_.pop_front();
    return event;
  }

  std::int64_t now_us_ = 0;
  std::deque<std::pair<std::int64_t, InputEvent>> events_;
};

}  // namespace velmo::testing
