#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "event_stream.h"
#include "playback/playback_state.h"
#include "playback/viewer_port.h"
#include "playback_model.h"

namespace velmo::testing {

// The real loop or a handler broke a rule; the message says which.
struct RuleBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A viewer for RunPlayback that feeds it events from an EventStream and,
// at every call the loop makes, holds the real PlaybackState against the
// model and the invariants: Frame in 0 .. 23, never both direction flags,
// the slot shown in 0 .. 23, loading in order, each pause as long as Delay
// says, no polling again once nothing is queued, and nothing at all after an
// event that ends the program. Once a pause is over
// the loop may rest instead of repeating iterations that change nothing:
// only when the rules say the next iteration would change nothing, and only
// until an event arrives and the pause it arrived in ends. Throws RuleBroken
// at the first difference.
//
// Its clock counts from the frame last shown, so that pauses of any length
// (a Delay may be enormous) never overflow it.
class CheckingViewer final : public ViewerPort {
 public:
  // `events` is how many events to deliver before one that ends the program
  // (sooner if the choices run out, or by chance if `endings` is set).
  CheckingViewer(const PlaybackState& real, Choices& choices, std::int64_t events, bool endings);

  void LoadFrame(int slot) override;
  void ShowFrame(int slot) override;
  std::optional<InputEvent> PollEvent() override;
  std::optional<InputEvent> WaitEvent(Clock::time_point deadline) override;
  Clock::time_point Now() override;

  // Call once RunPlayback has returned: it must have been asked to end.
  void CheckEnded() const;

  std::int64_t Events() const { return delivered_; }
  std::int64_t Iterations() const { return iterations_; }
  // The last events delivered, oldest first, for a failure message.
  std::string Recent() const;

 private:
  enum class Phase { Loading, Playing };

  [[noreturn]] void Break(const std::string& what) const;
  void CheckState(const char* where) const;
  void CheckWhatTheRulesGive(int frame_before, int command, int left_command, int left_forward,
                             int left_reverse);
  std::optional<InputEvent> Deliver();
  // The pause is over and the loop waits again: a rest, which must be due.
  void StartRest(std::int64_t deadline_us);

  const PlaybackState& real_;
  Choices& choices_;
  EventStream stream_;
  std::int64_t budget_;
  model::ModelState model_;

  Phase phase_ = Phase::Loading;
  int loaded_ = 0;             // frames loaded so far, in order
  bool shown_first_ = false;   // frame 0 shown during loading
  bool ended_ = false;         // an event that ends the program was delivered
  bool waited_out_ = false;    // the pause's wait has reached its deadline
  bool polled_empty_ = false;  // a poll found nothing: the round is over
  bool waited_ = false;        // the pause has waited at least once
  double expected_wait_ = 0;   // pause length Delay asks for, in microseconds
  std::int64_t now_us_ = 0;    // since the frame last shown
  bool resting_ = false;       // waiting for input with nothing to change
  std::int64_t rest_start_us_ = 0;
  double rest_pause_us_ = 0;   // the pause whose repetitions the rest stands for
  std::optional<std::int64_t> rest_end_us_;  // end of the pause an event arrived in
  std::int64_t delivered_ = 0;
  std::int64_t iterations_ = 0;

  // The play state the previous iteration left, for the table of effects.
  int left_command_ = 0, left_forward_ = 0, left_reverse_ = 0;
  // The motion that table promised for the iteration after a command.
  std::optional<model::Then> promised_;
  std::deque<std::string> recent_;
};

}  // namespace velmo::testing
