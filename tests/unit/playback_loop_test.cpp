#include "playback/playback_loop.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fake_viewer.h"
#include "playback/keyboard_commands.h"
#include "playback_model.h"
#include "state_text.h"

namespace velmo {
namespace {

using testing::FakeViewer;

using model::Before;

// A state the loop leaves between iterations, on `frame` at the start pace.
PlaybackState StateOnFrame(int frame, Before before) {
  PlaybackState s;
  s.Frame = frame;
  s.Delay = StartDelay;
  s.Motion.Play = before == Before::Paused ? PlayState::Paused : PlayState::Playing;
  s.Motion.Heading = before == Before::PlayingForward    ? Direction::Forward
                     : before == Before::PlayingBackward ? Direction::Backward
                                                         : Direction::None;
  return s;
}

}  // namespace
}  // namespace velmo

namespace velmo::model {
// Test listings show a row by its values, not as bytes.
void PrintTo(const GiveRow& row, std::ostream* out) {
  *out << "before " << static_cast<int>(row.before) << ", command " << row.command;
}
}  // namespace velmo::model

namespace velmo {
namespace {

class WhatTheRulesGive : public ::testing::TestWithParam<model::GiveRow> {};

// f is 5; every row of the model's table of effects, checked over two
// iterations so that "then plays", "keeps playing" and "stays" are told apart.
TEST_P(WhatTheRulesGive, FromFrameFive) {
  const model::GiveRow row = GetParam();
  PlaybackState s = StateOnFrame(5, row.before);
  s.Motion.Pending = testing::CommandOfModelCode(row.command);
  ASSERT_TRUE(s.Motion.Pending);
  AdvanceFrame(s);
  const int first = model::Wrap(5 + row.first);
  EXPECT_EQ(s.Frame, first);
  AdvanceFrame(s);
  EXPECT_EQ(s.Frame, model::Wrap(first + model::Motion(row.then)));
}

INSTANTIATE_TEST_SUITE_P(Table, WhatTheRulesGive, ::testing::ValuesIn(model::kWhatTheRulesGive),
                         [](const ::testing::TestParamInfo<model::GiveRow>& info) {
                           return "Row" + std::to_string(info.index);
                         });

struct WrapCase {
  int frame;
  Before before;
  std::optional<Command> command;
  int expected;
};

class FramesWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(FramesWrap, AroundTheEnds) {
  const WrapCase c = GetParam();
  PlaybackState s = StateOnFrame(c.frame, c.before);
  s.Motion.Pending = c.command;
  AdvanceFrame(s);
  EXPECT_EQ(s.Frame, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramesWrap,
    ::testing::Values(WrapCase{0, Before::Paused, Command::StepBack, 23},
                      WrapCase{23, Before::Paused, Command::StepForward, 0},
                      WrapCase{23, Before::PlayingAtStart, std::nullopt, 0},
                      WrapCase{0, Before::PlayingBackward, std::nullopt, 23},
                      WrapCase{22, Before::Paused, Command::PlayForward, 0},
                      WrapCase{1, Before::Paused, Command::PlayBackward, 23},
                      WrapCase{0, Before::PlayingForward, Command::StepBack, 0}));

// One iteration from every play state and direction, with each one-shot
// command pending or none, from a frame inside and from both ends: the frame
// it lands on and the play state and direction it leaves.
enum class Play { Paused, Playing };
enum class Heading { None, Forward, Backward };
enum class Pending { None, PlayBackward, PlayForward, StepBack, StepForward };

struct StepRow {
  Play play;
  Heading heading;
  Pending pending;
  int from0, from5, from23;
  Play play_after;
  Heading heading_after;
};

constexpr StepRow kSteps[] = {
    {Play::Paused, Heading::None, Pending::None, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Paused, Heading::None, Pending::PlayBackward, 22, 3, 21, Play::Playing, Heading::Backward},
    {Play::Paused, Heading::None, Pending::PlayForward, 2, 7, 1, Play::Playing, Heading::Forward},
    {Play::Paused, Heading::None, Pending::StepBack, 23, 4, 22, Play::Paused, Heading::None},
    {Play::Paused, Heading::None, Pending::StepForward, 1, 6, 0, Play::Paused, Heading::None},
    {Play::Paused, Heading::Forward, Pending::None, 0, 5, 23, Play::Paused, Heading::Forward},
    {Play::Paused, Heading::Forward, Pending::PlayBackward, 22, 3, 21, Play::Playing, Heading::Backward},
    {Play::Paused, Heading::Forward, Pending::PlayForward, 2, 7, 1, Play::Playing, Heading::Forward},
    {Play::Paused, Heading::Forward, Pending::StepBack, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Paused, Heading::Forward, Pending::StepForward, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Paused, Heading::Backward, Pending::None, 23, 4, 22, Play::Paused, Heading::Backward},
    {Play::Paused, Heading::Backward, Pending::PlayBackward, 22, 3, 21, Play::Playing, Heading::Backward},
    {Play::Paused, Heading::Backward, Pending::PlayForward, 2, 7, 1, Play::Playing, Heading::Forward},
    {Play::Paused, Heading::Backward, Pending::StepBack, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Paused, Heading::Backward, Pending::StepForward, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Playing, Heading::None, Pending::None, 1, 6, 0, Play::Playing, Heading::None},
    {Play::Playing, Heading::None, Pending::PlayBackward, 22, 3, 21, Play::Playing, Heading::Backward},
    {Play::Playing, Heading::None, Pending::PlayForward, 2, 7, 1, Play::Playing, Heading::Forward},
    {Play::Playing, Heading::None, Pending::StepBack, 23, 4, 22, Play::Paused, Heading::None},
    {Play::Playing, Heading::None, Pending::StepForward, 1, 6, 0, Play::Paused, Heading::None},
    {Play::Playing, Heading::Forward, Pending::None, 1, 6, 0, Play::Playing, Heading::Forward},
    {Play::Playing, Heading::Forward, Pending::PlayBackward, 22, 3, 21, Play::Playing, Heading::Backward},
    {Play::Playing, Heading::Forward, Pending::PlayForward, 2, 7, 1, Play::Playing, Heading::Forward},
    {Play::Playing, Heading::Forward, Pending::StepBack, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Playing, Heading::Forward, Pending::StepForward, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Playing, Heading::Backward, Pending::None, 23, 4, 22, Play::Playing, Heading::Backward},
    {Play::Playing, Heading::Backward, Pending::PlayBackward, 22, 3, 21, Play::Playing, Heading::Backward},
    {Play::Playing, Heading::Backward, Pending::PlayForward, 2, 7, 1, Play::Playing, Heading::Forward},
    {Play::Playing, Heading::Backward, Pending::StepBack, 0, 5, 23, Play::Paused, Heading::None},
    {Play::Playing, Heading::Backward, Pending::StepForward, 0, 5, 23, Play::Paused, Heading::None},
};

PlaybackState StateFor(int frame, const StepRow& row) {
  PlaybackState s;
  s.Frame = frame;
  s.Motion.Play = row.play == Play::Playing ? PlayState::Playing : PlayState::Paused;
  constexpr Direction kHeading[] = {Direction::None, Direction::Forward, Direction::Backward};
  s.Motion.Heading = kHeading[static_cast<int>(row.heading)];
  constexpr Command kPending[] = {Command::PlayBackward, Command::PlayForward, Command::StepBack,
                                  Command::StepForward};
  if (row.pending != Pending::None) s.Motion.Pending = kPending[static_cast<int>(row.pending) - 1];
  return s;
}

std::pair<Play, Heading> PlayAndHeading(const PlaybackState& s) {
  EXPECT_FALSE(s.Motion.Pending) << "a command is left pending";
  return {s.Motion.Play == PlayState::Playing ? Play::Playing : Play::Paused,
          s.Motion.Heading == Direction::Forward    ? Heading::Forward
          : s.Motion.Heading == Direction::Backward ? Heading::Backward
                                                    : Heading::None};
}

TEST(AdvanceFrame, StepsEveryStateAndCommandAsTheTableSays) {
  for (const StepRow& row : kSteps) {
    const std::string name = "play " + std::to_string(static_cast<int>(row.play)) + ", heading " +
                             std::to_string(static_cast<int>(row.heading)) + ", pending " +
                             std::to_string(static_cast<int>(row.pending));
    for (const auto& [from, to] : {std::pair{0, row.from0}, {5, row.from5}, {23, row.from23}}) {
      PlaybackState s = StateFor(from, row);
      AdvanceFrame(s);
      EXPECT_EQ(s.Frame, to) << name << ", from " << from;
      EXPECT_EQ(PlayAndHeading(s), std::pair(row.play_after, row.heading_after)) << name;
    }
  }
}

TEST(PauseCounts, FloorPlusOneForNonNegativeNoneForNegative) {
  EXPECT_EQ(PauseCounts(2.5f), 3);
  EXPECT_EQ(PauseCounts(0.0f), 1);
  EXPECT_EQ(PauseCounts(0.999f), 1);
  EXPECT_EQ(PauseCounts(-0.5f), 0);
  EXPECT_EQ(PauseCounts(-12800.0f), 0);
  EXPECT_EQ(PauseCounts(StartDelay), 1000001);
  EXPECT_EQ(PauseCounts(12799.9f), 12800);
}

TEST(PauseCounts, AbsurdDelaysStayWithinTheClock) {
  EXPECT_EQ(PauseCounts(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_GT(PauseCounts(std::numeric_limits<float>::max()), 0);
  EXPECT_GT(PauseCounts(std::numeric_limits<float>::infinity()), 0);
  FakeViewer viewer;
  PlaybackState s;
  s.Delay = std::numeric_limits<float>::max();
  EXPECT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
  EXPECT_GT(viewer.NowUs(), 0);
}

TEST(SlotToShow, IsTheFrameAndGuardsTheStore) {
  PlaybackState s;
  for (const int frame : {0, 5, 23}) {
    s.Frame = frame;
    EXPECT_EQ(SlotToShow(s), frame);
  }
  for (const int frame : {-1, 24, std::numeric_limits<int>::min()}) {
    s.Frame = frame;
    EXPECT_EQ(SlotToShow(s), std::nullopt) << frame;
  }
}

TEST(RunIteration, NamesTheFrameThatComesNextUnlessInputIntervenes) {
  FakeViewer viewer;
  PlaybackState s = StateOnFrame(5, Before::PlayingBackward);
  ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.shown, (std::vector<int>{4}));
  EXPECT_EQ(viewer.expected, (std::vector<int>{3}));

  // A key in the pause changes the course: what is shown follows the key.
  viewer.At(viewer.NowUs() + 10, KeyPress{u'+'});
  ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.shown.back(), 3);
  ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.shown.back(), 5) << "the key, not the expectation, decides";
  EXPECT_EQ(viewer.expected.back(), 6);

  // Paused, nothing new comes next.
  PlaybackState paused = StateOnFrame(5, Before::Paused);
  FakeViewer still;
  ASSERT_EQ(RunIteration(paused, still), Flow::Continue);
  EXPECT_TRUE(still.expected.empty());
}

TEST(LoadFrameStore, ShowsFrameZeroFirstThenLoadsTheRestBetweenEventRounds) {
  FakeViewer viewer;
  PlaybackState s;
  ASSERT_EQ(LoadFrameStore(s, viewer), Flow::Continue);
  std::vector<std::string> expected{"load 0", "show 0"};
  for (int slot = 1; slot < FrameCount; ++slot) {
    expected.push_back("load " + std::to_string(slot));
    expected.push_back("poll");
  }
  EXPECT_EQ(viewer.calls, expected);
}

TEST(RunPlayback, PlaysOnwardFromFrameOneAndWrapsAtTheStartPace) {
  FakeViewer viewer;
  const std::int64_t period = PauseCounts(StartDelay);
  // Escape in the 26th pause: 26 frames shown after frame 0.
  viewer.At(25 * period + period / 2, KeyPress{EscapeCode});
  PlaybackState s;
  RunPlayback(s, viewer);
  std::vector<int> expected{0};
  for (int i = 1; i <= 26; ++i) expected.push_back(i % FrameCount);
  EXPECT_EQ(viewer.shown, expected);
  EXPECT_EQ(viewer.waits.front(), period);
  EXPECT_EQ(viewer.NowUs(), 25 * period + period / 2) << "quits in the middle of the pause";
}

// Input handled while the frames load: each key of the caption, and a key
// with a pointer move that would set a fast pace. The start of playback
// overrides what it wrote: playing forward at the start pace.
struct LoadingCase {
  std::string name;
  std::vector<InputEvent> input;
};

void PrintTo(const LoadingCase& c, std::ostream* out) { *out << c.name; }

class InputWhileLoading : public ::testing::TestWithParam<LoadingCase> {};

TEST_P(InputWhileLoading, IsOverriddenByTheStartOfPlayback) {
  FakeViewer viewer;
  for (const InputEvent& event : GetParam().input) viewer.Queue(event);
  const std::int64_t period = PauseCounts(StartDelay);
  viewer.At(period + period / 2, KeyPress{EscapeCode});
  PlaybackState s;
  RunPlayback(s, viewer);
  EXPECT_EQ(viewer.shown, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.Delay, StartDelay);
}

std::vector<LoadingCase> InputsWhileLoading() {
  std::vector<LoadingCase> cases;
  for (const model::KeyRow& row : model::kKeyTable) {
    for (char16_t key : row.characters) cases.push_back({"Key" + std::to_string(int(key)), {KeyPress{key}}});
  }
  // The move alone would set a 30-count pause.
  cases.push_back({"MinusAndAPointerMove", {KeyPress{u'-'}, PointerMove{1.0f, 1.0f}}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, InputWhileLoading, ::testing::ValuesIn(InputsWhileLoading()),
                         [](const auto& info) { return info.param.name; });

TEST(RunPlayback, EscapeWhileLoadingEndsBeforeAnythingPlays) {
  FakeViewer viewer;
  viewer.Queue(KeyPress{EscapeCode});
  PlaybackState s;
  RunPlayback(s, viewer);
  EXPECT_EQ(viewer.shown, (std::vector<int>{0}));
  EXPECT_EQ(viewer.calls.back(), "load 1");
}

TEST(RunPlayback, ClosingTheWindowEndsIt) {
  FakeViewer viewer;
  viewer.At(10, CloseRequest{});
  PlaybackState s;
  RunPlayback(s, viewer);
  EXPECT_EQ(viewer.shown, (std::vector<int>{0, 1}));
}

TEST(PauseAfterFrame, OnlyTheLastCommandOfOnePauseReachesTheLoop) {
  FakeViewer viewer;
  PlaybackState s = StateOnFrame(5, Before::Paused);
  viewer.At(100, KeyPress{u'+'});
  viewer.At(200, KeyPress{u'+'});
  ASSERT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
  ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.shown.back(), 7) << "two presses of + within one pause count once";
}

TEST(PauseAfterFrame, NegativeDelayWaitsNotAtAllYetHandlesEvents) {
  FakeViewer viewer;
  PlaybackState s = StateOnFrame(5, Before::Paused);
  s.Delay = -3.0f;
  viewer.Queue(KeyPress{u'/'});
  ASSERT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.NowUs(), 0);
  EXPECT_EQ(s.Motion.Pending, Command::StepBack);
}

TEST(PauseAfterFrame, WaitsFloorOfDelayPlusOneMicroseconds) {
  for (const auto& [delay, micros] : {std::pair{2.5f, 3}, {0.0f, 1}, {12800.0f, 12801}}) {
    FakeViewer viewer;
    PlaybackState s;
    s.Delay = delay;
    ASSERT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
    EXPECT_EQ(viewer.NowUs(), micros) << "Delay " << delay;
  }
}

TEST(EndOfPauseHolding, RoundsUpToTheNextPauseBoundary) {
  struct Case {
    std::int64_t arrival, pause, end;
  };
  for (const Case c : {Case{0, 1001, 1001}, Case{1, 1001, 1001}, Case{1001, 1001, 1001},
                       Case{1002, 1001, 2002}, Case{5500, 1001, 6006}, Case{7, 1, 7},
                       Case{0, 1, 1}, Case{5, 0, 5}, Case{0, 0, 0}}) {
    EXPECT_EQ(EndOfPauseHolding(c.arrival, c.pause), c.end)
        << "arrival " << c.arrival << ", pause " << c.pause;
  }
}

TEST(AtRest, OnlyWhileTheNextIterationWouldChangeNothing) {
  PlaybackState paused = StateOnFrame(5, Before::Paused);
  EXPECT_TRUE(AtRest(paused));
  paused.Delay = 0;  // the pace makes no difference
  EXPECT_TRUE(AtRest(paused));
  for (const Command pending :
       {Command::StepForward, Command::StepBack, Command::PlayForward, Command::PlayBackward}) {
    PlaybackState s = paused;
    s.Motion.Pending = pending;
    EXPECT_FALSE(AtRest(s)) << "command " << static_cast<int>(pending);
  }
  PlaybackState playing = paused;
  playing.Motion.Play = PlayState::Playing;
  EXPECT_FALSE(AtRest(playing));
  EXPECT_FALSE(AtRest(StateOnFrame(5, Before::PlayingBackward)));
  PlaybackState reverse_paused = paused;  // a restored scrub state can pair these
  reverse_paused.Motion.Heading = Direction::Backward;
  EXPECT_FALSE(AtRest(reverse_paused));
}

struct RestCase {
  PointerMove pace;  // sets Delay while paused
  std::int64_t pause;
};

class RestingWhilePaused : public ::testing::TestWithParam<RestCase> {};

// Paused on frame 2, a key typed ten seconds later moves the picture at the
// end of the pause the key fell in, exactly as repeated pauses would have
// had it, and the loop does not wake up in between.
TEST_P(RestingWhilePaused, InputLandsWhereRepeatedPausesWouldHaveLandedIt) {
  const RestCase c = GetParam();
  FakeViewer viewer;
  const std::int64_t start_period = PauseCounts(StartDelay);
  viewer.At(10, KeyPress{u'*'});  // playing at start: step to 2 and pause
  viewer.At(start_period + 10, c.pace);
  // The pause after frame 2 starts at start_period and is still the start pace.
  const std::int64_t rest_start = 2 * start_period;
  const std::int64_t typed = rest_start + 10000000;
  viewer.At(typed, KeyPress{u'+'});
  const std::int64_t lands = rest_start + EndOfPauseHolding(typed - rest_start, c.pause);
  viewer.At(lands + 1, KeyPress{EscapeCode});
  PlaybackState s;
  RunPlayback(s, viewer);
  EXPECT_EQ(viewer.shown, (std::vector<int>{0, 1, 2, 4}));
  ASSERT_EQ(viewer.shown_at.size(), 4u);
  EXPECT_EQ(viewer.shown_at[3], lands);
  EXPECT_LT(viewer.waits.size(), 12u) << "woke up while nothing could change";
}

INSTANTIATE_TEST_SUITE_P(Paces, RestingWhilePaused,
                         ::testing::Values(RestCase{PointerMove{2.0f, 25.0f}, 1501},
                                           RestCase{PointerMove{0.0f, 0.0f}, 1}));

TEST(RestUntilInput, EscapeEndsAtOnceAndAPaceChangeKeepsTheRest) {
  FakeViewer viewer;
  PlaybackState s = StateOnFrame(5, Before::Paused);
  s.Delay = 999;
  viewer.At(2500, PointerMove{1.0f, 1.0f});
  ASSERT_EQ(RestUntilInput(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.NowUs(), 3000) << "the pause of 1000 the move fell in";
  EXPECT_EQ(s.Delay, 30.0f);
  EXPECT_TRUE(AtRest(s));

  viewer.At(3100, KeyPress{EscapeCode});
  EXPECT_EQ(RestUntilInput(s, viewer), Flow::End);
  EXPECT_EQ(viewer.NowUs(), 3100);
}

TEST(RestUntilInput, WithoutAPauseInputLandsAtOnce) {
  FakeViewer viewer;
  PlaybackState s = StateOnFrame(5, Before::Paused);
  s.Delay = -3.0f;  // pointer dragged off the picture with a button held
  viewer.At(2500, KeyPress{u'+'});
  ASSERT_EQ(RestUntilInput(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.NowUs(), 2500);
  EXPECT_EQ(s.Motion.Pending, Command::PlayForward);
}

TEST(RestUntilInput, WithNothingArrivingEndsOnAPauseBoundaryFarAhead) {
  FakeViewer viewer;
  PlaybackState s = StateOnFrame(5, Before::Paused);
  s.Delay = 999;
  ASSERT_EQ(RestUntilInput(s, viewer), Flow::Continue);
  EXPECT_GT(viewer.NowUs(), std::int64_t{1} << 40);
  EXPECT_EQ(viewer.NowUs() % 1000, 0);
}

}  // namespace
}  // namespace velmo
