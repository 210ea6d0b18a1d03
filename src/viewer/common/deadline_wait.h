#pragma once

#include <poll.h>

#include <span>

#include "viewer/common/wait_limit.h"

namespace velmo {

// Waits on a window system's connections until one has something to read
// (or room to write, as asked) or a point in time comes on the monotonic
// clock: a timer armed for that point (timerfd, TFD_TIMER_ABSTIME) is
// polled beside them. A wait for a length of time (poll's, ppoll's) would
// start afresh, whole, when a stopped process is continued.
class DeadlineWait {
 public:
  // Without a timer no wait can end on time: the program ends, saying so.
  DeadlineWait();
  ~DeadlineWait();
  DeadlineWait(const DeadlineWait&) = delete;
  DeadlineWait& operator=(const DeadlineWait&) = delete;

  // Polls `fds` (at most three; entries of fd -1 are passed over) until one
  // is ready or `until` comes, and sets their revents. Returns how many are
  // ready. An interrupted wait returns early with none.
  int Wait(std::span<pollfd> fds, WaitLimit until);

 private:
  int timer_ = -1;
};

}  // namespace velmo
