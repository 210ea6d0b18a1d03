// Before a window that shows pictures only at its refreshes, the loop counts
// the steps of a steady run from the clock instead of making each. What a
// person can see must not change: the same run, made step by step before a
// plain viewer, gives the frame on screen at every refresh, the place where
// every event takes effect, and the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fake_viewer.h"
#include "playback/keyboard_commands.h"
#include "playback/playback_loop.h"

namespace velmo {
namespace {

using testing::FakeViewer;

constexpr std::int64_t kRefreshUs = 16667;

// A FakeViewer whose screen takes a picture once every kRefreshUs, on a
// fixed beat from the start of its clock.
class RefreshingViewer final : public FakeViewer {
 public:
  bool ShowsAtRefresh() const override { return true; }
  void ShowSteps(int slot, std::int64_t steps) override {
    steps_made += steps;
    ShowFrame(slot);
  }
  std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) override {
    ++screen_waits;
    const std::int64_t next_refresh = (NowUs() + kRefreshUs - 1) / kRefreshUs * kRefreshUs;
    return WaitEvent(std::min(deadline, Clock::time_point(std::chrono::microseconds(next_refresh))));
  }

  std::int64_t steps_made = 0;  // through ShowSteps
  int screen_waits = 0;
};

// The slot a viewer had on screen at `at_us`: the last shown by then.
int ShownAt(const FakeViewer& viewer, std::int64_t at_us) {
  const auto after = std::upper_bound(viewer.shown_at.begin(), viewer.shown_at.end(), at_us);
  return viewer.shown[static_cast<std::size_t>(after - viewer.shown_at.begin()) - 1];
}

struct SteadyCase {
  std::string name;
  PointerMove pace;  // where the pointer sets the pace once the start pace is over
};

void PrintTo(const SteadyCase& c, std::ostream* out) { *out << c.name; }

// Runs one script of input step by step and counted from the clock, and
// holds the two against each other: the same end, at the same moment, and
// the same picture wherever the refreshing one showed one and at every
// refresh. `refreshing` is left for the caller to read.
void ExpectTheSameRun(const std::function<void(FakeViewer&)>& script, const std::string& what,
                      RefreshingViewer& refreshing) {
  FakeViewer each_step;
  script(each_step);
  PlaybackState by_step;
  RunPlayback(by_step, each_step);
  script(refreshing);
  PlaybackState by_clock;
  RunPlayback(by_clock, refreshing);
  EXPECT_EQ(by_clock, by_step) << what << ": ends in another state";
  EXPECT_EQ(refreshing.NowUs(), each_step.NowUs()) << what << ": ends at another moment";
  for (const std::int64_t at : refreshing.shown_at) {
    EXPECT_EQ(ShownAt(refreshing, at), ShownAt(each_step, at)) << what << ": at " << at << " us";
    if (ShownAt(refreshing, at) != ShownAt(each_step, at)) break;
  }
  for (std::int64_t at = 0; at <= refreshing.NowUs(); at += kRefreshUs) {
    EXPECT_EQ(ShownAt(refreshing, at), ShownAt(each_step, at)) << what << ": at the refresh at " << at << " us";
    if (ShownAt(refreshing, at) != ShownAt(each_step, at)) break;
  }
}

class SteadyRun : public ::testing::TestWithParam<SteadyCase> {};

// Played from the start: the pace set a little into the second pause, a
// step back, playing backward, then Escape, each in the middle of a pause.
TEST_P(SteadyRun, ShowsWhatEveryStepWouldHaveShownAtEachRefresh) {
  const auto script = [&](FakeViewer& viewer) {
    viewer.At(1'100'000, GetParam().pace);
    viewer.At(2'150'003, KeyPress{u'-'});
    viewer.At(2'290'001, KeyPress{u'+'});
    viewer.At(2'400'007, KeyPress{EscapeCode});
  };
  RefreshingViewer refreshing;
  ExpectTheSameRun(script, GetParam().name, refreshing);
  EXPECT_GT(refreshing.steps_made, 0) << "counted steps from the clock";
  // About one wake-up a refresh, not one a step.
  const auto refreshes = static_cast<int>(refreshing.NowUs() / kRefreshUs) + 1;
  EXPECT_LE(refreshing.screen_waits, 2 * refreshes);
  EXPECT_LE(refreshing.waits.size(), 4 * static_cast<std::size_t>(refreshes) + 30);
}

INSTANTIATE_TEST_SUITE_P(Paces, SteadyRun,
                         ::testing::Values(SteadyCase{"Fastest", {0.0f, 0.0f}},
                                           SteadyCase{"AFewStepsARefresh", {2.0f, 53.0f}},
                                           SteadyCase{"NearlyOneStepARefresh", {20.0f, 21.0f}},
                                           SteadyCase{"SlowerThanTheRefresh", {10.0f, 100.0f}}),
                         [](const auto& info) { return info.param.name; });

// Scripts of random input over a few seconds: keys of every command, pointer
// moves setting paces from tens of microseconds to a tenth of a second,
// clicks into and out of scrub mode.
TEST(SteadyRunOfRandomInput, EndsAndShowsAsStepByStep) {
  std::mt19937 random(20261214);
  const char16_t keys[] = {u'+', u',', u'-', u'/', u'*', u' ', u'.', u'x'};
  std::int64_t counted = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<std::pair<std::int64_t, InputEvent>> events;
    std::int64_t at = 1'000'000 + static_cast<std::int64_t>(random() % 200'000);
    const int count = 5 + static_cast<int>(random() % 25);
    for (int i = 0; i < count; ++i) {
      at += static_cast<std::int64_t>(random() % 150'000);
      switch (random() % 8) {
        case 0:
        case 1:
          events.emplace_back(at, KeyPress{keys[random() % std::size(keys)]});
          break;
        case 2:
          events.emplace_back(at, Click{});
          break;
        default: {
          // Mostly fast paces, never a pause of none: made step by step, it
          // would let no time pass.
          const auto x = static_cast<float>(1 + random() % 25);
          const auto y = static_cast<float>(1 + random() % 25);
          events.emplace_back(at, PointerMove{x, y});
        }
      }
    }
    events.emplace_back(at + static_cast<std::int64_t>(random() % 100'000), KeyPress{EscapeCode});
    const auto script = [&](FakeViewer& viewer) {
      for (const auto& [when, event] : events) viewer.At(when, event);
    };
    RefreshingViewer refreshing;
    ExpectTheSameRun(script, "round " + std::to_string(round), refreshing);
    counted += refreshing.steps_made;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(counted, 1000) << "steps counted from the clock in all";
}

TEST(PlaySteadily, AtAPauseOfNoCountsStepsOnceAMicrosecond) {
  RefreshingViewer viewer;
  PlaybackState s;
  s.Frame = 3;
  s.Motion.Play = PlayState::Playing;
  s.Delay = -12.0f;
  viewer.At(100'000, KeyPress{u'/'});
  ASSERT_EQ(PlaySteadily(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.NowUs(), 100'000) << "the step back acts at once";
  EXPECT_EQ(viewer.steps_made, 99'999);
  EXPECT_EQ(s.Frame, (3 + 99'999) % FrameCount);
  EXPECT_EQ(s.Motion.Pending, Command::StepBack);
}

TEST(PlaySteadily, BackwardCountsDownAndAHiddenScreenStillMovesTheCount) {
  // A screen that never refreshes (a hidden window): the wait for it ends
  // only at its deadline, and the count moves on then.
  class HiddenViewer final : public FakeViewer {
   public:
    bool ShowsAtRefresh() const override { return true; }
    std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) override { return WaitEvent(deadline); }
  } viewer;
  PlaybackState s;
  s.Frame = 3;
  s.Motion.Play = PlayState::Playing;
  s.Motion.Heading = Direction::Backward;
  s.Delay = 999.0f;  // a step a millisecond
  viewer.At(3'000'500, KeyPress{EscapeCode});
  ASSERT_EQ(PlaySteadily(s, viewer), Flow::End);
  ASSERT_FALSE(viewer.shown.empty());
  EXPECT_EQ(viewer.shown_at.front(), 1'001'000) << "a second at most after the first step due";
  EXPECT_EQ(s.Frame, ((3 - 3000) % FrameCount + FrameCount) % FrameCount);
}

TEST(PauseAfterFrame, StepsOneByOneWhereACommandIsPending) {
  RefreshingViewer viewer;
  PlaybackState s;
  s.Frame = 3;
  s.Motion.Play = PlayState::Playing;
  s.Motion.Pending = Command::StepForward;
  s.Delay = 0.0f;
  ASSERT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.NowUs(), 1);
  EXPECT_EQ(viewer.steps_made, 0);
  EXPECT_TRUE(viewer.shown.empty());
}

}  // namespace
}  // namespace velmo
