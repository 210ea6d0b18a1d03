#pragma once

#include <memory>
#include <span>

#include "viewer/common/wait_limit.h"

// poll's entry (<poll.h>), for the windows that wait on file descriptors.
struct pollfd;

namespace velmo {

// Waits on a window system's connection until it has something (to read,
// or room to write, as asked) or a point in time comes on the steady clock:
// a timer armed for that point is waited on beside it. A wait for a length
// of time would start afresh, whole, when a stopped process is continued.
// One file per system, chosen by the build: deadline_wait.cpp (Linux:
// timerfd with TFD_TIMER_ABSTIME, polled), deadline_wait_windows.cpp (a
// waitable timer with an absolute due time, waited on with the thread's
// messages). Each system's windows call the wait their connection has.
class DeadlineWait {
 public:
  // Without a timer no wait can end on time: the program ends, saying so.
  DeadlineWait();
  ~DeadlineWait();
  DeadlineWait(const DeadlineWait&) = delete;
  DeadlineWait& operator=(const DeadlineWait&) = delete;

  // Linux: polls `fds` (at most three; entries of fd -1 are passed over)
  // until one is ready or `until` comes, and sets their revents. Returns how
  // many are ready. An interrupted wait returns early with none.
  int Wait(std::span<pollfd> fds, WaitLimit until);
  // Windows: waits until the thread has a message (also one a peek has seen
  // but left) or `until` comes. True when a message came.
  bool WaitForMessages(WaitLimit until);

 private:
  // The system's timer (deadline_wait.cpp, deadline_wait_windows.cpp).
  struct Timer;
  std::unique_ptr<Timer> timer_;
};

}  // namespace velmo
