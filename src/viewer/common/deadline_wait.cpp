#include "viewer/common/deadline_wait.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "process/process.h"

namespace velmo {
namespace {

[[noreturn]] void EndForNoTimer(const char* call) {
  EndProgramSaying(std::string("cannot time the window's waits (") + call + ": " + std::strerror(errno) + ")", 1);
}

}  // namespace

struct DeadlineWait::Timer {
  // The steady clock is the monotonic clock on Linux: its time points arm
  // the timer as they are.
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);

  Timer() {
    if (fd < 0) EndForNoTimer("timerfd_create");
  }
  ~Timer() { ::close(fd); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
};

DeadlineWait::DeadlineWait() : timer_(std::make_unique<Timer>()) {}

DeadlineWait::~DeadlineWait() = default;

int DeadlineWait::Wait(std::span<pollfd> fds, WaitLimit until) {
  std::array<pollfd, 4> all{};
  const std::size_t count = std::min(fds.size(), all.size() - 1);
  std::copy_n(fds.begin(), count, all.begin());
  std::size_t polled = count;
  int timeout = -1;
  if (until && *until <= std::chrono::steady_clock::now()) {
    // Passed already: only what is ready now.
    timeout = 0;
  } else if (until) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until->time_since_epoch()).count();
    itimerspec at{};
    at.it_value = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // A zero time would disarm the timer: the clock's first nanosecond stands for it.
    if (ns <= 0) at.it_value.tv_nsec = 1;
    if (timerfd_settime(timer_->fd, TFD_TIMER_ABSTIME, &at, nullptr) != 0) EndForNoTimer("timerfd_settime");
    all[polled++] = {timer_->fd, POLLIN, 0};
  }
  const int ready = poll(all.data(), static_cast<nfds_t>(polled), timeout);
  if (polled > count && (all[count].revents & POLLIN) != 0) {
    std::uint64_t expired = 0;
    if (read(timer_->fd, &expired, sizeof expired) < 0) expired = 0;
  }
  std::copy_n(all.begin(), count, fds.begin());
  if (ready <= 0) return 0;
  return static_cast<int>(std::count_if(fds.begin(), fds.begin() + static_cast<std::ptrdiff_t>(count),
                                        [](const pollfd& fd) { return fd.revents != 0; }));
}

}  // namespace velmo
