// The loop may step faster than the screen refreshes; the window then sends
// the screen at most one picture a refresh (Xvfb names no refresh rate: 60
// Hz), and the picture the loop stopped on always reaches it. The program's
// pace log (VELMO_PACE_LOG) tells what the loop stepped to and what went to
// the screen.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "window_rules/picture_scale.h"
#include "playback/playback_loop.h"
#include "pace_log_file.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

class RefreshTest : public XWindowTest {};

TEST_F(RefreshTest, AtTheFastestPaceOnePictureARefreshAndThePauseShowsTheLastStep) {
  // The log's path is a path of this system, and its end is read once the
  // program has flushed it on its way out.
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  const PaceLogFile log;
  std::optional<int> paused_on;
  {
    VelmoSession::Options options;
    options.env = {log.Variable()};
    VelmoSession velmo = Start(options);
    ASSERT_TRUE(velmo.WaitForFrame(1, milliseconds(10000)));
    x_->MovePointer(velmo.Window(), SurfaceBorder, SurfaceBorder);
    // The fast pace starts once the second-long pause under way ends.
    const auto seen = velmo.Record([](const auto& s) { return s.size() >= 12; }, milliseconds(10000));
    ASSERT_EQ(seen.size(), 12u) << "plays fast";
    x_->PressKey("slash");
    paused_on = velmo.SettledFrame(milliseconds(500), milliseconds(10000));
    ASSERT_TRUE(paused_on) << "pauses";
    x_->PressKey("Escape");
    const auto status = velmo.Process().WaitExit(milliseconds(5000));
    ASSERT_TRUE(status && WIFEXITED(*status)) << "ends on Escape";
  }
  const auto lines = log.Read();
  std::vector<PaceLine> steps, sent;
  for (const PaceLine& line : lines) {
    if (line.What == 's') steps.push_back(line);
    if (line.What == 'p') sent.push_back(line);
  }
  ASSERT_FALSE(steps.empty());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(steps.back().Slot, *paused_on) << "the screen shows the step the loop stopped on";
  EXPECT_EQ(sent.back().Slot, *paused_on) << "and it was the last picture sent";

  // From frame 1 to the end: the fast run and the pause. Pictures come at
  // most one a refresh (one more for the expose a window may get), while
  // the loop steps many times more often.
  const double from = steps[1].AtS, to = steps.back().AtS;
  ASSERT_GT(to - from, 0.2);
  long long steps_in = 0;
  int sent_in = 0;
  for (const PaceLine& line : steps) steps_in += line.AtS > from && line.AtS <= to ? line.Count : 0;
  for (const PaceLine& line : sent) sent_in += line.AtS > from && line.AtS <= to;
  EXPECT_LE(sent_in, (to - from) * 60 + 2) << "pictures sent in " << to - from << " s";
  EXPECT_GT(steps_in, 2 * sent_in) << "steps in " << to - from << " s";
}

// A program stopped (SIGSTOP) and continued (SIGCONT) keeps its pace: its
// waits end at points in time, so the steps that fell due while it was
// stopped come at once, not a restarted pause later.
TEST_F(RefreshTest, StoppedAndContinuedItMakesTheStepsDueAtOnce) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  const PaceLogFile log;
  // The start pace, a step a second, as long as the pointer is off the window.
  constexpr double kPauseS = StartDelay / 1e6;
  x_->MovePointerOnScreen(0, 0);
  double continued_s = 0;
  {
    VelmoSession::Options options;
    options.env = {log.Variable()};
    VelmoSession velmo = Start(options);
    // Stopped just after a step, for two pauses and a fifth: the next step
    // after the continue is due well before a pause restarted whole would end.
    ASSERT_EQ(velmo.Record([](const auto& s) { return s.size() >= 2; }, milliseconds(10000)).size(), 2u);
    continued_s = StopAndContinue(velmo.Process(), milliseconds(2200));
    ASSERT_EQ(velmo.Record([](const auto& s) { return s.size() >= 2; }, milliseconds(10000)).size(), 2u)
        << "plays on";
  }
  EXPECT_EQ(StepsDueWhileStoppedLate(log.Read(), continued_s, kPauseS), "");
}

}  // namespace
}  // namespace velmo::testing
