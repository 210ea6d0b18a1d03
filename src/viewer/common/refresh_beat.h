#pragma once

#include <chrono>

namespace velmo {

// The screen's refreshes, as a window that sends at most one picture a
// refresh keeps time with them.
class RefreshBeat {
 public:
  using Clock = std::chrono::steady_clock;

  // How often the screen shows a new picture, in Hz as the display says;
  // 60 where it says nothing usable (a virtual X server), as most screens.
  void SetRate(double hz) {
    const double used = hz >= 1 && hz <= 1000 ? hz : 60;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / used));
  }

  // No picture goes to the screen before this.
  Clock::time_point Next() const { return next_; }

  // A picture goes to the screen at `now`. The refreshes keep their beat:
  // one sent on time (or a little late) moves the next a period on, not a
  // period past the end of the drawing.
  void Sent(Clock::time_point now) { next_ = now - next_ < period_ ? next_ + period_ : now + period_; }

 private:
  Clock::duration period_{};
  Clock::time_point next_{};
};

}  // namespace velmo
