#include "playback/pointer_control.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "fake_viewer.h"
#include "playback/playback_loop.h"
#include "state_text.h"
#include "window_rules/picture_scale.h"

namespace velmo {
namespace {

using testing::FakeViewer;
using testing::StateText;

float DelayAtPixel(int client_x, int client_y) {
  PlaybackState s;
  const PicturePoint at = ToPictureUnits(client_x, client_y);
  OnPointerMove(s, at.X, at.Y);
  return s.Delay;
}

TEST(PointerPace, ZeroAlongTheTopAndLeftEdgesOfThePicture) {
  for (int y = SurfaceBorder; y < ClientHeight; ++y) EXPECT_EQ(DelayAtPixel(SurfaceBorder, y), 0.0f) << y;
  for (int x = SurfaceBorder; x < ClientWidth; ++x) EXPECT_EQ(DelayAtPixel(x, SurfaceBorder), 0.0f) << x;
}

TEST(PointerPace, AboutTwelveThousandEightHundredAtTheBottomRightOfTheVisiblePicture) {
  const PicturePoint corner = ToPictureUnits(SurfaceBorder + VisibleWidth, ClientHeight);
  EXPECT_NEAR(corner.X, 14.8828, 1e-4);
  EXPECT_NEAR(corner.Y, 28.67, 0.01);
  const float last_pixel = DelayAtPixel(SurfaceBorder + VisibleWidth - 1, ClientHeight - 1);
  EXPECT_GT(last_pixel, 12700.0f);
  EXPECT_LT(last_pixel, 12800.0f);
}

TEST(PointerPace, OutsideThePictureWhileDraggingGivesNoPauseAtAll) {
  EXPECT_LT(DelayAtPixel(-10, 300), 0.0f);
  EXPECT_EQ(PauseCounts(DelayAtPixel(-10, 300)), 0);
  EXPECT_EQ(PauseCounts(DelayAtPixel(500, -1)), 0);
}

// Found by the randomized test under the undefined-behaviour sanitizer:
// the lowest int positions overflowed on the way to picture units.
TEST(PictureUnits, EveryPixelPositionConvertsWithoutOverflow) {
  constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
  constexpr PicturePoint low = ToPictureUnits(kLow, kLow);  // constant evaluation rejects overflow
  EXPECT_FLOAT_EQ(low.X, static_cast<float>((double{kLow} - SurfaceBorder) * 15 / 1021.98));
  EXPECT_FLOAT_EQ(low.Y, static_cast<float>((double{kLow} - SurfaceBorder) * 15 / 384));
  const PicturePoint high = ToPictureUnits(kHigh, kHigh);
  EXPECT_GT(high.X, 0.0f);
  EXPECT_GT(high.Y, 0.0f);
}

TEST(PointerPace, TheProductIsFormedInDoubleAndKeptInSinglePrecision) {
  // Multiplied in single precision these give 2.54561019.
  PlaybackState s;
  OnPointerMove(s, 0.0146773914f, 5.78125f);
  EXPECT_EQ(s.Delay, 2.54560995f);
}

struct PointerCase {
  const char* name;
  PlaybackState before;
  InputEvent event;
  Flow flow;
  PlaybackState after;
};

// Test listings show the case by name, not as bytes.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

// Normal mode while playing forward after "+"; scrub mode entered while
// playing backward, paused since, last scrub move at Y 4.
constexpr Motion kPlayingForward{.Play = PlayState::Playing, .Heading = Direction::Forward};
constexpr Motion kPlayingBackward{.Play = PlayState::Playing, .Heading = Direction::Backward};
constexpr PlaybackState kNormal{.Frame = 5, .Motion = kPlayingForward, .Delay = 500, .LastY = 4};
constexpr PlaybackState kScrub{.Frame = 5, .Delay = 10000, .ScrubMode = true, .LastY = 4,
                               .SavedMotion = kPlayingBackward};

PlaybackState With(PlaybackState s, void (*change)(PlaybackState&)) {
  change(s);
  return s;
}

class PointerStateTable : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerStateTable, WritesExactlyTheseFields) {
  const PointerCase& c = GetParam();
  PlaybackState s = c.before;
  EXPECT_EQ(HandleInput(s, c.event), c.flow);
  EXPECT_EQ(StateText(s), StateText(c.after));
  EXPECT_TRUE(s == c.after) << "the text shows no play state under a pending command";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PointerStateTable,
    ::testing::Values(
        PointerCase{"NormalClickSavesAndEntersScrubWithoutStopping", kNormal, Click{}, Flow::Continue,
                    With(kNormal,
                         [](PlaybackState& s) {
                           s.ScrubMode = true;
                           s.SavedMotion = kPlayingForward;
                         })},
        PointerCase{"NormalMoveSetsOnlyThePace", kNormal, PointerMove{2.0f, 3.0f}, Flow::Continue,
                    With(kNormal, [](PlaybackState& s) { s.Delay = 180; })},
        PointerCase{"NormalDoubleClickEnds", kNormal, DoubleClick{}, Flow::End, kNormal},
        PointerCase{"ScrubClickRestoresThePlayStateButNotThePace", kScrub, Click{}, Flow::Continue,
                    With(kScrub,
                         [](PlaybackState& s) {
                           s.ScrubMode = false;
                           s.Motion = kPlayingBackward;
                         })},
        PointerCase{"ScrubMoveDownStepsForward", kScrub, PointerMove{9.0f, 5.0f}, Flow::Continue,
                    With(kScrub,
                         [](PlaybackState& s) {
                           s.Motion.Pending = Command::StepForward;
                           s.LastY = 5;
                         })},
        PointerCase{"ScrubMoveLevelStepsForward", kScrub, PointerMove{9.0f, 4.0f}, Flow::Continue,
                    With(kScrub, [](PlaybackState& s) { s.Motion.Pending = Command::StepForward; })},
        PointerCase{"ScrubMoveUpStepsBack", kScrub, PointerMove{9.0f, 3.5f}, Flow::Continue,
                    With(kScrub,
                         [](PlaybackState& s) {
                           s.Motion.Pending = Command::StepBack;
                           s.LastY = 3.5f;
                         })},
        PointerCase{"ScrubMoveSetsTheScrubPace",
                    With(kScrub, [](PlaybackState& s) { s.Delay = 7; }), PointerMove{9.0f, 5.0f},
                    Flow::Continue,
                    With(kScrub,
                         [](PlaybackState& s) {
                           s.Motion.Pending = Command::StepForward;
                           s.LastY = 5;
                         })},
        PointerCase{"ScrubDoubleClickEnds", kScrub, DoubleClick{}, Flow::End, kScrub}),
    [](const auto& info) { return std::string(info.param.name); });

// Scrub mode entered from each play state: the frames shown by the
// iterations after the first and the second pointer move, from frame 10.
TEST(ScrubMode, TheFirstMoveAfterPlusOrMinusOnlyStopsFromTheStartStateItSteps) {
  struct Case {
    const char* state;
    Direction heading;
    int first, second;
  };
  for (const Case& c : {Case{"start", Direction::None, 11, 12}, Case{"after +", Direction::Forward, 10, 11},
                        Case{"after -", Direction::Backward, 10, 11}}) {
    PlaybackState s{.Frame = 10, .Motion = {.Play = PlayState::Playing, .Heading = c.heading}};
    OnClick(s);
    OnPointerMove(s, 3.0f, 5.0f);
    AdvanceFrame(s);
    EXPECT_EQ(s.Frame, c.first) << c.state;
    OnPointerMove(s, 3.0f, 6.0f);
    AdvanceFrame(s);
    EXPECT_EQ(s.Frame, c.second) << c.state;
  }
}

TEST(ScrubMode, PlayingBackwardResumesBackwardFromTheScrubbedFrameAtTheScrubPace) {
  PlaybackState s{.Frame = 10, .Motion = kPlayingBackward, .Delay = 800};
  OnClick(s);
  const std::vector<float> ys{5, 6, 7, 6.5f};  // stop, down, down, up
  std::vector<int> frames;
  for (float y : ys) {
    OnPointerMove(s, 3.0f, y);
    AdvanceFrame(s);
    frames.push_back(s.Frame);
  }
  OnClick(s);
  for (int i = 0; i < 2; ++i) {
    AdvanceFrame(s);
    frames.push_back(s.Frame);
  }
  EXPECT_EQ(frames, (std::vector<int>{10, 11, 12, 11, 10, 9}));
  EXPECT_EQ(s.Delay, ScrubDelay) << "the pace stays until the pointer moves in normal mode";
  OnPointerMove(s, 1.0f, 2.0f);
  EXPECT_EQ(s.Delay, 60.0f);
}

TEST(ScrubMode, APendingOneShotCommandIsSavedAndRestored) {
  PlaybackState s{.Frame = 10, .Motion = {.Pending = Command::PlayForward}};  // "+" typed in this pause
  OnClick(s);
  OnClick(s);
  AdvanceFrame(s);
  EXPECT_EQ(s.Frame, 12);
}

TEST(ScrubMode, LastYIsOnlyWrittenInScrubModeAndOutlivesIt) {
  PlaybackState s;
  OnClick(s);
  OnPointerMove(s, 3.0f, 10.0f);
  OnClick(s);
  OnPointerMove(s, 3.0f, 20.0f);  // normal mode: the pace only
  EXPECT_EQ(s.LastY, 10.0f);
  OnClick(s);
  OnPointerMove(s, 3.0f, 15.0f);  // below the last scrub move, above the last move
  EXPECT_EQ(s.Motion.Pending, Command::StepForward);
}

TEST(ScrubMode, ManyMovesInOnePauseStepOnceAndAStillPointerHoldsTheFrame) {
  FakeViewer viewer;
  PlaybackState s{.Frame = 5, .Delay = ScrubDelay, .ScrubMode = true};
  for (int i = 1; i <= 5; ++i) viewer.At(i * 1000, PointerMove{3.0f, float(i)});
  ASSERT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
  ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
  ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
  EXPECT_EQ(viewer.shown, (std::vector<int>{6, 6}));
}

TEST(DoubleClick, ItsClickTogglesTheModeFirstThenTheProgramEnds) {
  FakeViewer viewer;
  PlaybackState s;
  viewer.Queue(Click{});
  viewer.Queue(DoubleClick{});
  viewer.Queue(KeyPress{u'+'});
  EXPECT_EQ(ProcessPendingEvents(s, viewer), Flow::End);
  EXPECT_TRUE(s.ScrubMode);
  EXPECT_EQ(s.Motion, Motion{}) << "nothing after the double-click is handled";
}

}  // namespace
}  // namespace velmo
