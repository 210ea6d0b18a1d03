// The real program under conditions a viewer left running meets: floods of
// input, windows covering it, being hidden, and the display going away.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "window_rules/picture_scale.h"
#include "kit/program/proc_stats.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

class RobustnessTest : public XWindowTest {
 protected:
  // Pauses playback and returns the frame it holds once nothing moves for
  // longer than a frame lasts at the start pace.
  static std::optional<int> PauseAndSettle(VelmoSession& velmo) {
    x_->Type('*');
    return velmo.SettledFrame(milliseconds(1500), milliseconds(8000));
  }
};

// Steering keys and keys that steer nothing, typed in turn.
constexpr char kStormKeys[] = "+-*/,. aZ1?=";
constexpr int kBursts = 10;
constexpr int kBurstMoves = 2000;

// Sends `moves` pointer moves as fast as XTest takes them, anywhere on and
// around the window, with a key after every tenth.
void Burst(XClient& x, const Rect& g, std::mt19937& random, int moves) {
  std::uniform_int_distribution<int> across(-400, g.Width + 400), down(-400, g.Height + 400);
  for (int i = 1; i <= moves; ++i) {
    x.QueuePointerMove(g, across(random), down(random));
    if (i % 10 == 0) x.Type(kStormKeys[(i / 10) % (sizeof kStormKeys - 1)]);
  }
  x.Flush();
}

// Ten bursts of 2000 moves. The right button is held over the middle ones,
// pressed on the window, so moves far outside the window are reported too,
// and a left click among them toggles scrub mode. (A button pressed beside
// the window would hand the keyboard to what lies there on Windows.) After
// each burst the program must pause on a whole frame: it has then handled
// the burst, so a slow share of the processor lets input queue up for one
// burst at most, never for the storm.
void Storm(XClient& x, VelmoSession& velmo, std::mt19937& random) {
  const Rect g = x.Geometry(velmo.Window());
  for (int burst = 0; burst < kBursts; ++burst) {
    if (burst == 3) {
      x.MovePointer(velmo.Window(), g.Width / 2, g.Height / 2);
      x.Button(3, true);
    }
    if (burst == 5) x.Click(1);
    if (burst == 8) x.Button(3, false);
    Burst(x, g, random, kBurstMoves);
    x.Type('*');
    // Longer than a frame lasts at any pace the pointer sets.
    EXPECT_TRUE(velmo.SettledFrame(milliseconds(300), milliseconds(10000)))
        << "no whole frame holds still after burst " << burst;
  }
}

TEST_F(RobustnessTest, StormOfInputKeepsFramesValidMemoryFlatAndEscapeQuick) {
  VelmoSession::Options options;
#ifdef VELMO_SANITIZED
  // The sanitizer holds freed memory back to catch late uses; memory growth
  // can only be read with that memory handed back at once.
  options.env = {"ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
#endif
  VelmoSession velmo = Start(options);
  ASSERT_TRUE(velmo.WaitForFrame(1, milliseconds(8000))) << "the frames never finished loading";
  std::mt19937 random(20240613);

  // A first storm fills the queues of the toolkit and Xlib and the heap to the
  // height a storm needs; a leak keeps growing with each storm after it.
  // Resident memory also moves by up to a MiB as the C library hands free
  // heap back and takes it again, so the growth counted is the smaller of
  // two storms': a leak shows in both.
  // Memory is read from /proc, which only a native program's process shows.
  const bool native = TestSetup().Program.Native;
  const auto pid = velmo.Process().Pid();
  Storm(*x_, velmo, random);
  const auto before = testkit::ResidentKiB(pid);
  Storm(*x_, velmo, random);
  const auto between = testkit::ResidentKiB(pid);
  Storm(*x_, velmo, random);
  const auto after = testkit::ResidentKiB(pid);
  if (native) {
    ASSERT_TRUE(before && between && after);
    std::printf("storm: %d pointer moves, %d key presses; VmRSS %ld, %ld, %ld KiB after storms 1, 2, 3\n",
                kBursts * kBurstMoves, kBursts * (kBurstMoves / 10 + 1), *before, *between, *after);
    EXPECT_LE(std::min(*between - *before, *after - *between), 1024)
        << "resident memory grew by more than 1 MiB in each of two storms";
  }

  // Escape right behind a burst still pending must end it at once.
  Burst(*x_, x_->Geometry(velmo.Window()), random, kBurstMoves);
  x_->PressKey("Escape");
  const auto status = velmo.Process().WaitExit(milliseconds(1000));
  ASSERT_TRUE(status) << "still running a second after Escape";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
}

// Where the pointer rests while the program is paused: off the window (the
// start pace, a second a frame) or on the picture's bottom-right corner (the
// slowest pace the pointer sets, 12.8 ms a frame).
struct PausedAt {
  const char* name;
  bool on_picture;
};

void PrintTo(const PausedAt& p, std::ostream* out) { *out << p.name; }

class RepaintTest : public RobustnessTest, public ::testing::WithParamInterface<PausedAt> {};

constexpr milliseconds kRepaintWait(10000);

// Covered or hidden, the window has lost its picture; the program, paused
// and sleeping, must paint it again on the spot: paused, there is no next
// frame that would paint it later, so however long the repaint takes on a
// busy machine, it comes from the uncovering. Several rounds.
TEST_P(RepaintTest, CoveredOrHiddenWindowIsRepaintedWhenShownAgain) {
  VelmoSession velmo = Start();
  // With the pointer off the window nothing quickens the pace.
  x_->MovePointer(velmo.Window(), -20, -20);
  ASSERT_TRUE(velmo.WaitForFrame(1, milliseconds(8000))) << "the frames never finished loading";
  if (GetParam().on_picture) {
    x_->MovePointer(velmo.Window(), SurfaceBorder + VisibleWidth - 1, ClientHeight - 1);
  }
  const auto frame = PauseAndSettle(velmo);
  ASSERT_TRUE(frame);
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const XWindowId cover = x_->Cover(velmo.Window());
    ASSERT_NE(velmo.CurrentFrame(), frame) << "the cover hides nothing";
    x_->Uncover(cover);
    EXPECT_TRUE(velmo.WaitForFrame(*frame, kRepaintWait)) << "not repainted after uncovering, round " << round;

    x_->Unmap(velmo.Window());
    x_->Map(velmo.Window());
    EXPECT_TRUE(velmo.WaitForFrame(*frame, kRepaintWait)) << "not repainted after showing, round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Paces, RepaintTest,
                         ::testing::Values(PausedAt{"AtTheStartPace", false}, PausedAt{"AtTheSlowestPointerPace", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LostDisplay, EndsTheProgramWithOneLineAndAFailureStatus) {
  if (!TestSetup().Program.Native) {
    GTEST_SKIP() << "under Wine the X connection is Wine's, not the program's: Wine's X11 driver "
                    "sees it end";
  }
  XvfbServer server(TestSetup().Server);
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  const auto log = std::filesystem::temp_directory_path() / ("velmo-lost-" + std::to_string(getpid()));
  {
    VelmoSession velmo(server.Display(), x, matcher, {"", "", log.string(), 1});
    ASSERT_TRUE(velmo.WaitForFrame(1, milliseconds(8000)));
    server.Kill();
    const auto status = velmo.Process().WaitExit(milliseconds(3000));
    ASSERT_TRUE(status) << "still running three seconds after the display went away";
    EXPECT_TRUE(WIFEXITED(*status)) << DescribeWaitStatus(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(IsOneVelmoLine(FileText(log), "lost the connection to the display"));
  }
  std::filesystem::remove(log);
}

// The window destroyed by another program (xdotool windowclose, a window
// manager's kill of the window), playing or paused: the desktop closed it.
TEST(DestroyedWindow, EndsTheProgramWithOneLineAndStatusZero) {
  if (!TestSetup().Program.Native) {
    GTEST_SKIP() << "under Wine the X connection and its errors are Wine's, not the program's";
  }
  XvfbServer server(TestSetup().Server);
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  const auto log = std::filesystem::temp_directory_path() / ("velmo-destroyed-" + std::to_string(getpid()));
  for (const bool paused : {false, true}) {
    const char* what = paused ? "paused" : "playing";
    VelmoSession velmo(server.Display(), x, matcher, {"", "", log.string(), 0});
    ASSERT_TRUE(velmo.WaitForFrame(1, milliseconds(8000))) << what;
    if (paused) {
      x.Type(' ');
      ASSERT_TRUE(velmo.SettledFrame(milliseconds(1500), milliseconds(8000))) << what;
    }
    x.Destroy(velmo.Window());
    const auto status = velmo.Process().WaitExit(milliseconds(3000));
    ASSERT_TRUE(status) << "still running three seconds after its window was destroyed, " << what;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status) << ", " << what;
    EXPECT_TRUE(IsOneVelmoLine(FileText(log))) << what;
  }
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace velmo::testing
