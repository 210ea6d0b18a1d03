#include "checking_viewer.h"

#include <bit>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "state_text.h"

namespace velmo::testing {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

// A pause may be cut to this length: it is far beyond any pace a pointer
// can set, so the program need not wait out absurd Delays in full.
constexpr double kLongestPauseUs = double(std::int64_t{1} << 40);
constexpr std::size_t kRecentEvents = 12;

bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string Describe(const InputEvent& event) {
  char text[96];
  if (const auto* key = std::get_if<KeyPress>(&event)) {
    std::snprintf(text, sizeof text, "key U+%04X", static_cast<unsigned>(key->Code));
  } else if (const auto* move = std::get_if<PointerMove>(&event)) {
    std::snprintf(text, sizeof text, "move (%.9g, %.9g)", static_cast<double>(move->X),
                  static_cast<double>(move->Y));
  } else if (std::holds_alternative<Click>(event)) {
    std::snprintf(text, sizeof text, "click");
  } else if (std::holds_alternative<DoubleClick>(event)) {
    std::snprintf(text, sizeof text, "double-click");
  } else {
    std::snprintf(text, sizeof text, "close");
  }
  return text;
}

}  // namespace

CheckingViewer::CheckingViewer(const PlaybackState& real, Choices& choices, std::int64_t events,
                               bool endings)
    : real_(real), choices_(choices), stream_(choices, endings), budget_(events) {}

std::string CheckingViewer::Recent() const {
  std::string text;
  for (const auto& event : recent_) text += (text.empty() ? "" : ", ") + event;
  return text;
}

void CheckingViewer::Break(const std::string& what) const {
  throw RuleBroken(what + "\n  real:  " + StateText(real_) + "\n  model: " + StateText(model_) +
                   "\n  after " + std::to_string(delivered_) + " events and " + std::to_string(iterations_) +
                   " iterations; the last events: " + Recent());
}

void CheckingViewer::CheckState(const char* where) const {
  const PlaybackState& r = real_;
  if (r.Frame < 0 || r.Frame >= FrameCount) Break(std::string("Frame out of range when it ") + where);
  const model::ModelState real = AsModelState(r);
  const model::ModelState& m = model_;
  const bool same = real.frame == m.frame && real.command == m.command && real.forward == m.forward &&
                    real.reverse == m.reverse && SameFloat(real.delay, m.delay) && real.scrub == m.scrub &&
                    SameFloat(real.last_y, m.last_y) && real.saved_command == m.saved_command &&
                    real.saved_forward == m.saved_forward && real.saved_reverse == m.saved_reverse;
  if (!same) Break(std::string("the state differs from the rules when it ") + where);
}

void CheckingViewer::LoadFrame(int slot) {
  if (ended_) Break("loads a frame after the program was ended");
  if (phase_ != Phase::Loading) Break("loads a frame after loading");
  if (slot != loaded_) Break("loads frame " + std::to_string(slot) + " out of turn");
  if (slot == 1 && !shown_first_) Break("loads frame 1 before showing frame 0");
  if (slot >= 2 && !polled_empty_) Break("loads frame " + std::to_string(slot) + " before handling every event");
  CheckState("loads a frame");
  ++loaded_;
  polled_empty_ = false;
}

void CheckingViewer::ShowFrame(int slot) {
  if (ended_) Break("shows a frame after the program was ended");
  if (slot < 0 || slot >= FrameCount) Break("shows store slot " + std::to_string(slot));
  if (phase_ == Phase::Loading && !shown_first_) {
    if (loaded_ != 1 || slot != 0) Break("does not show frame 0 right after loading it");
    shown_first_ = true;
    CheckState("shows frame 0");
    return;
  }
  if (!polled_empty_) Break("shows a frame before handling every event");
  if (phase_ == Phase::Loading) {
    if (loaded_ != FrameCount) Break("starts playing before loading every frame");
    model::StartPlayback(model_);
    phase_ = Phase::Playing;
    left_command_ = model_.command;
    left_forward_ = model_.forward;
    left_reverse_ = model_.reverse;
  }

  const int frame_before = model_.frame;
  const int command = model_.command;
  // The table of effects speaks of the play states the loop leaves; leaving
  // scrub mode may restore another since.
  const bool as_left = model_.forward == left_forward_ && model_.reverse == left_reverse_;
  const std::int64_t expected_slot = model::Iterate(model_);
  CheckState("shows a frame");
  if (slot != expected_slot) Break("shows slot " + std::to_string(slot) + " for frame " + std::to_string(model_.frame));

  const bool one_shot = command != model::kPaused && command != model::kPlaying;
  if (promised_ && !one_shot && as_left && command == left_command_ &&
      model_.frame != model::Wrap(frame_before + model::Motion(*promised_))) {
    Break("does not go on as the table of effects says after a command");
  }
  promised_.reset();
  if (one_shot && as_left) {
    if (const auto row = model::WhatTheRulesGive(left_command_, left_forward_, left_reverse_, command)) {
      if (model_.frame != model::Wrap(frame_before + row->first)) Break("the table of effects disagrees");
      promised_ = row->then;
    }
  }
  left_command_ = model_.command;
  left_forward_ = model_.forward;
  left_reverse_ = model_.reverse;

  ++iterations_;
  expected_wait_ = model::PauseCounts(model_.delay);
  now_us_ = 0;
  waited_ = waited_out_ = polled_empty_ = resting_ = false;
}

ViewerPort::Clock::time_point CheckingViewer::Now() {
  return Clock::time_point(duration_cast<Clock::duration>(microseconds(now_us_)));
}

void CheckingViewer::StartRest(std::int64_t deadline_us) {
  model::ModelState next = model_;
  const std::int64_t slot = model::Iterate(next);
  const model::ModelState& m = model_;
  const bool unchanged = next.frame == m.frame && next.command == m.command && next.forward == m.forward &&
                         next.reverse == m.reverse && slot == m.frame;
  if (!unchanged) Break("rests while the next iteration would change something");
  resting_ = true;
  rest_start_us_ = now_us_;
  rest_pause_us_ = model::PauseCounts(model_.delay);
  rest_end_us_.reset();
  // Until input comes: a pause boundary far ahead.
  const std::int64_t far = deadline_us - rest_start_us_;
  if (static_cast<double>(far) < kLongestPauseUs ||
      (rest_pause_us_ > 0 && rest_pause_us_ <= kLongestPauseUs &&
       far % static_cast<std::int64_t>(rest_pause_us_) != 0)) {
    Break("rests until " + std::to_string(far) + " us, no far pause boundary for Delay " + std::to_string(model_.delay));
  }
  waited_ = true;
  waited_out_ = polled_empty_ = false;
}

std::optional<InputEvent> CheckingViewer::WaitEvent(Clock::time_point deadline) {
  if (ended_) Break("waits for events after the program was ended");
  if (phase_ == Phase::Loading) Break("waits for events while loading");
  if (waited_out_ && !polled_empty_) Break("waits again once the pause is over");
  const std::int64_t deadline_us = duration_cast<microseconds>(deadline.time_since_epoch()).count();
  if (polled_empty_) StartRest(deadline_us);
  if (resting_ && rest_end_us_ && rest_pause_us_ <= kLongestPauseUs && deadline_us != *rest_end_us_) {
    Break("rests until " + std::to_string(deadline_us - rest_start_us_) + " us, not to the end of the pause " +
          "the event arrived in (" + std::to_string(*rest_end_us_ - rest_start_us_) + " us)");
  }
  if (!waited_) {
    const double asked = static_cast<double>(deadline_us);
    const bool right = expected_wait_ <= kLongestPauseUs ? asked == expected_wait_ : asked >= kLongestPauseUs;
    if (!right) Break("pauses " + std::to_string(deadline_us) + " us for Delay " + std::to_string(model_.delay));
    waited_ = true;
  }
  CheckState("waits");
  const std::int64_t left = deadline_us - now_us_;
  if (left > 0 && choices_.Below(2) == 0) {
    now_us_ += left / 1024 * choices_.Below(1024);
    if (resting_ && !rest_end_us_) {
      // The event is handled where the pause it arrived in would end.
      const std::int64_t arrival = now_us_ - rest_start_us_;
      const auto pause = static_cast<std::int64_t>(std::min(rest_pause_us_, kLongestPauseUs));
      const std::int64_t pauses = pause <= 0 ? 0 : std::max<std::int64_t>(1, (arrival + pause - 1) / pause);
      rest_end_us_ = rest_start_us_ + (pause <= 0 ? arrival : pauses * pause);
    }
    return Deliver();
  }
  now_us_ = std::max(now_us_, deadline_us);
  waited_out_ = true;
  return std::nullopt;
}

std::optional<InputEvent> CheckingViewer::PollEvent() {
  if (ended_) Break("polls for events after the program was ended");
  if (polled_empty_) Break("polls again after finding nothing queued");
  if (phase_ == Phase::Playing && !waited_out_) Break("handles the queue before the pause is over");
  CheckState("polls");
  if (choices_.Below(2) == 0) return Deliver();
  polled_empty_ = true;
  return std::nullopt;
}

std::optional<InputEvent> CheckingViewer::Deliver() {
  const bool last = delivered_ >= budget_ || choices_.Exhausted();
  const InputEvent event = last ? stream_.Ending() : stream_.Next();
  ++delivered_;
  recent_.push_back(Describe(event));
  if (recent_.size() > kRecentEvents) recent_.pop_front();
  if (!model::Apply(model_, event)) ended_ = true;
  return event;
}

void CheckingViewer::CheckEnded() const {
  if (!ended_) Break("returns without being asked to end");
}

}  // namespace velmo::testing
