// Steering the real program by keys and pointer, read back from the screen.
//
// The start pace is a frame a second and a key takes effect when the pause
// it arrives in ends, so most tests first put the pointer on the bottom-right
// of the picture: the slowest pace the pointer sets there is still only about
// 13 ms a frame, and from then on every key or move shows within milliseconds.

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "window_rules/picture_scale.h"
#include "playback/playback_state.h"
#include "pace_log_file.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

// The last visible pixel of the picture, bottom right.
constexpr int kRight = SurfaceBorder + VisibleWidth - 1;
constexpr int kBottom = ClientHeight - 1;

constexpr milliseconds kLong(10000);
// A second a frame at the start pace.
constexpr double kStartPauseS = 1.000001;

int Wrap(int frame) { return (frame % FrameCount + FrameCount) % FrameCount; }

// How many moves between successive frames seen go forward and how many go
// backward. A slow screenshot may miss frames but never reorders them.
struct Moves {
  int forward = 0;
  int backward = 0;
};
Moves CountMoves(const std::vector<int>& seen) {
  Moves moves;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const int step = Wrap(seen[i] - seen[i - 1]);
    if (step > 0 && step < FrameCount / 2) ++moves.forward;
    if (step > FrameCount / 2) ++moves.backward;
  }
  return moves;
}

class SteeringTest : public XWindowTest {
 protected:
  // Starts velmo and, once it plays (the start of playback overrides input
  // that arrives while the frames load), sets the pointer's fast pace and
  // pauses with `pause_key` from frame 1: frame 0 is the frame it pauses on.
  void StartPaused(const std::string& pause_key = "slash") {
    StartLogged();
    ASSERT_TRUE(velmo_->WaitForFrame(1, kLong));
    velmo_->MovePointer(kRight, kBottom);
    x_->PressKey(pause_key);
    ExpectShows(0, pause_key);
  }

  void ExpectShows(int frame, const std::string& after) { testing::ExpectShows(*velmo_, frame, after); }

  // Watches nine distinct frames go by. The first few may still be the run
  // before the key: it takes effect at the end of the pause it arrives in,
  // and a compositor shows a picture a refresh or two after it is sent.
  Moves WatchPlaying(const std::string& after, std::string& seen_text) {
    const auto seen = JudgedByLog() ? SentAfter(std::chrono::steady_clock::now(), 9)
                                    : velmo_->Record([](const auto& s) { return s.size() >= 9; }, kLong);
    EXPECT_EQ(seen.size(), 9u) << "after " << after;
    for (const int frame : seen) seen_text.append(" ").append(std::to_string(frame));
    return CountMoves(seen);
  }

  // Most of the eight moves go the way the key set.
  void ExpectPlaysForward(const std::string& after) {
    std::string seen;
    const Moves moves = WatchPlaying(after, seen);
    EXPECT_GE(moves.forward, 5) << "after " << after << ", frames seen:" << seen;
  }

  void ExpectPlaysBackward(const std::string& after) {
    std::string seen;
    const Moves moves = WatchPlaying(after, seen);
    EXPECT_GE(moves.backward, 5) << "after " << after << ", frames seen:" << seen;
  }

  // Where the screen is read back too slowly to tell a fast run's direction
  // (a dozen steps between two reads: sway's and mutter's outputs on a busy
  // machine, weston's by a sanitizer-built reader), the pictures the program
  // says it sent tell it, each a refresh after the one before.
  static bool JudgedByLog() {
    const char* name = std::getenv("VELMO_TEST_COMPOSITOR");
    const std::string_view compositor = name != nullptr ? name : "";
#ifdef VELMO_SANITIZED
    const bool slow_weston = compositor == "weston";
#else
    const bool slow_weston = false;
#endif
    return TestSetup().Program.Native && (compositor == "sway" || compositor == "mutter" || slow_weston);
  }

  // The first `count` distinct pictures the program sent from `since` on,
  // by its pace log (written in blocks: read until they are there).
  std::vector<int> SentAfter(std::chrono::steady_clock::time_point since, std::size_t count) const {
    const double since_s = std::chrono::duration<double>(since.time_since_epoch()).count();
    const auto deadline = std::chrono::steady_clock::now() + kLong;
    std::vector<int> sent;
    while (std::chrono::steady_clock::now() < deadline) {
      sent.clear();
      for (const PaceLine& line : log_.Read()) {
        if (line.What != 'p' || line.AtS < since_s || (!sent.empty() && sent.back() == line.Slot)) continue;
        sent.push_back(line.Slot);
        if (sent.size() == count) return sent;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return sent;
  }

  // Starts velmo keeping its pace log.
  void StartLogged() {
    VelmoSession::Options options;
    options.env = {log_.Variable()};
    velmo_.emplace(Start(options));
  }

  // The program ends on its own, cleanly, and (by its own log, where it
  // keeps one here) inside the pause it is in: `pause_s` is the pause
  // after its last step.
  void ExpectEndsCleanly(const std::string& after, double pause_s) {
    const auto status = velmo_->Process().WaitExit(kLong);
    ASSERT_TRUE(status) << "still running after " << after;
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    if (TestSetup().Program.Native) {
      EXPECT_EQ(EndedOutsideItsPause(log_.Read(), pause_s), "") << "after " << after;
    }
  }

  PaceLogFile log_;

  std::optional<VelmoSession> velmo_;
};

TEST_F(SteeringTest, StepKeysPauseAndStepOneFrame) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  int frame = 0;
  for (const auto& [key, step] : {std::pair{'.', 1}, {' ', 1}, {'*', 1}, {'/', -1}, {'/', -1}}) {
    x_->Type(key);
    frame = Wrap(frame + step);
    ExpectShows(frame, std::string("'") + key + "'");
  }
}

TEST_F(SteeringTest, OtherKeysChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  // '=' is the key '+' is typed on; Return types a control character.
  for (char key : {'a', 'A', '5', '='}) x_->Type(key);
  x_->PressKey("Return");
  ExpectShows(0, "a, A, 5, = and Return");
  x_->Type('.');
  ExpectShows(1, "'.'");
}

TEST_F(SteeringTest, PlusAndCommaPlayForwardMinusPlaysBackward) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  x_->Type('+');
  ExpectPlaysForward("'+'");
  x_->Type('-');
  ExpectPlaysBackward("'-'");
  x_->Type(',');
  ExpectPlaysForward("','");
  x_->Type('*');
  EXPECT_TRUE(velmo_->SettledFrame(milliseconds(400), kLong)) << "'*' pauses";
}

TEST_F(SteeringTest, KeypadKeysSteerByTheCharactersTheyType) {
  ASSERT_NO_FATAL_FAILURE(StartPaused("KP_Divide"));
  x_->PressKey("KP_Decimal");
  ExpectShows(1, "KP_Decimal");
  x_->PressKey("KP_Multiply");
  ExpectShows(2, "KP_Multiply");
  x_->PressKey("KP_Divide");
  ExpectShows(1, "KP_Divide");
  x_->PressKey("KP_Add");
  ExpectPlaysForward("KP_Add");
  x_->PressKey("KP_Subtract");
  ExpectPlaysBackward("KP_Subtract");
}

TEST_F(SteeringTest, ScrubModeStepsByPointerMovesAndAClickRestoresThePause) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  const int p = 0;
  x_->Click();
  ExpectShows(p, "the click into scrub mode");
  struct Move {
    int x, y, frame;
    const char* what;
  };
  for (const Move& m : {Move{900, 300, p + 1, "first move"}, Move{900, 200, p, "up"},
                        Move{700, 200, p + 1, "level"}, Move{700, 400, p + 2, "down"}}) {
    velmo_->MovePointer(m.x, m.y);
    ExpectShows(Wrap(m.frame), m.what);
  }
  x_->Click();  // far from the first click: no double-click
  ExpectShows(Wrap(p + 2), "the click out of scrub mode");
  velmo_->MovePointer(600, 300);
  ExpectShows(Wrap(p + 2), "a move in normal mode");
  x_->Type('.');
  ExpectShows(Wrap(p + 3), "'.'");
}

TEST_F(SteeringTest, ScrubbingWhilePlayingBackwardResumesBackward) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  x_->Type('-');
  ExpectPlaysBackward("'-'");
  x_->Click();
  velmo_->MovePointer(900, 300);
  const auto stopped = velmo_->SettledFrame(milliseconds(400), kLong);
  ASSERT_TRUE(stopped) << "the first move in scrub mode stops playback";
  velmo_->MovePointer(900, 400);
  ExpectShows(Wrap(*stopped + 1), "a move down");
  x_->Click();
  ExpectPlaysBackward("the click out of scrub mode");
}

TEST_F(SteeringTest, WhileAButtonIsHeldMovesOutsideTheWindowStillScrub) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  const int p = 0;
  x_->Click();
  ExpectShows(p, "the click into scrub mode");
  // Pressed away from the click, lest the press make a double-click.
  velmo_->MovePointer(500, 100);
  ExpectShows(p + 1, "the first move");
  x_->Button(1, true);
  struct Move {
    int x, y, frame;
    const char* what;
  };
  for (const Move& m : {Move{500, -30, p, "up, above the window"}, Move{500, -80, p - 1, "up again"},
                        Move{-60, -120, p - 2, "up and left of the window"},
                        Move{-100, -120, p - 1, "level, outside"}}) {
    velmo_->MovePointer(m.x, m.y);
    ExpectShows(Wrap(m.frame), m.what);
  }
  x_->Button(1, false);  // released off the picture: no click
  velmo_->MovePointer(300, 500);
  ExpectShows(p, "a move down, back in the window");
}

TEST_F(SteeringTest, QuickClicksAFewPixelsApartAreNoDoubleClick) {
  ASSERT_NO_FATAL_FAILURE(StartPaused());
  x_->Click();
  velmo_->MovePointer(kRight, kBottom - 20);
  EXPECT_TRUE(velmo_->WaitForFrame(1, kLong)) << "the first move in scrub mode steps";
  x_->Click();
  ExpectShows(1, "a click, a move 20 pixels up and a click");
  EXPECT_TRUE(velmo_->Process().Running());
}

TEST_F(SteeringTest, ThePointerNearTheTopLeftPlaysManyFramesASecond) {
  StartLogged();
  ASSERT_TRUE(velmo_->WaitForFrame(1, kLong));
  velmo_->MovePointer(SurfaceBorder + 1, SurfaceBorder + 1);
  // The new pace starts once the frame-long pause under way ends.
  const auto seen = velmo_->Record([](const auto& s) { return s.size() >= 7; }, kLong);
  EXPECT_EQ(seen.size(), 7u) << "frames one after another on screen";
  x_->PressKey("Escape");
  ExpectEndsCleanly("Escape", kStartPauseS);
  // By its own log (kept where the program reads this system's paths): far
  // more steps than pictures sent, the steps of a refresh counted at once.
  // The start pace would step once a picture.
  if (!TestSetup().Program.Native) return;
  long long steps = 0, sent = 0;
  for (const PaceLine& line : log_.Read()) {
    if (line.What == 's') steps += line.Count;
    if (line.What == 'p') ++sent;
  }
  EXPECT_GT(steps, 100 * sent) << steps << " steps for " << sent << " pictures";
}

TEST_F(SteeringTest, EscapeEndsTheProgram) {
  StartLogged();
  ASSERT_TRUE(velmo_->WaitForFrame(1, kLong));
  x_->PressKey("Escape");
  ExpectEndsCleanly("Escape", kStartPauseS);
}

TEST_F(SteeringTest, ADoubleClickEndsTheProgram) {
  StartLogged();
  ASSERT_TRUE(velmo_->WaitForFrame(1, kLong));
  // There the pace is several seconds a frame: the start pace's second is
  // the shorter pause the click can fall in.
  velmo_->MovePointer(500, 400);
  x_->DoubleClick();
  ExpectEndsCleanly("a double-click", kStartPauseS);
}

}  // namespace
}  // namespace velmo::testing
