// The native windows' one wait: it ends at its point in time, not before,
// or as soon as a connection has something to read; a point passed already
// only looks; without a timer the program ends saying so, never spins.

#include "viewer/common/deadline_wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace velmo {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe whose read end stands for a window system's connection.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends.data()), 0); }
  ~Pipe() {
    close(ends[0]);
    close(ends[1]);
  }
  void Write() { ASSERT_EQ(write(ends[1], "x", 1), 1); }
  pollfd Readable() const { return {ends[0], POLLIN, 0}; }
  std::array<int, 2> ends{};
};

TEST(DeadlineWait, EndsAtItsPointAndNotBefore) {
  DeadlineWait wait;
  Pipe connection;
  std::array<pollfd, 1> fds{connection.Readable()};
  const auto until = Clock::now() + std::chrono::milliseconds(20);
  EXPECT_EQ(wait.Wait(fds, until), 0);
  EXPECT_GE(Clock::now(), until) << "woke before its point";
  EXPECT_EQ(fds[0].revents, 0);
  // Again with the same timer: each wait sets it afresh.
  const auto later = Clock::now() + std::chrono::milliseconds(20);
  EXPECT_EQ(wait.Wait(fds, later), 0);
  EXPECT_GE(Clock::now(), later);
}

TEST(DeadlineWait, EndsWhenAConnectionHasSomethingToRead) {
  DeadlineWait wait;
  Pipe quiet, talking;
  talking.Write();
  // Passed over: an entry of no connection (libdecor's, where it has none).
  std::array<pollfd, 3> fds{quiet.Readable(), pollfd{-1, POLLIN, 0}, talking.Readable()};
  for (const WaitLimit until : {WaitLimit(Clock::now() + std::chrono::hours(1)), WaitForEver, NoWait}) {
    EXPECT_EQ(wait.Wait(fds, until), 1);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_EQ(fds[1].revents, 0);
    EXPECT_NE(fds[2].revents & POLLIN, 0);
  }
}

TEST(DeadlineWait, APointPassedAlreadyOnlyLooks) {
  DeadlineWait wait;
  Pipe connection;
  std::array<pollfd, 1> fds{connection.Readable()};
  EXPECT_EQ(wait.Wait(fds, NoWait), 0);
  EXPECT_EQ(wait.Wait(fds, Clock::now() - std::chrono::seconds(1)), 0);
}

// A wait made with no descriptor left for its timer.
void MakeWaitWithoutDescriptors() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_NOFILE, &none);
  DeadlineWait wait;
}

TEST(DeadlineWaitDeathTest, WithoutATimerTheProgramEndsSayingSo) {
  EXPECT_EXIT(MakeWaitWithoutDescriptors(), ::testing::ExitedWithCode(1),
              "^velmo: cannot time the window's waits \\(timerfd_create: ");
}

}  // namespace
}  // namespace velmo
