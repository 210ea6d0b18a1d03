// The real program as a native Wayland client: weston runs nested in a
// private Xvfb, the program's window is read back from weston's output
// window, and XTest input sent to that window reaches the program through
// the compositor.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "frontend/picture_scale.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

using testkit::WestonServer;

constexpr milliseconds kLong(10000);

// The last visible pixel of the picture, bottom right: the fastest pace.
constexpr int kRight = SurfaceBorder + VisibleWidth - 1;
constexpr int kBottom = ClientHeight - 1;

// The title bar libdecor draws above the client area, and its close button
// at the right end.
constexpr int kTitleBarHeight = 24;
constexpr int kCloseButtonFromRight = 16;

class WaylandWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TestSetup().program.native) return;
    server_ = new XvfbServer({"1280x1024x24", ""});
    weston_ = new WestonServer({server_->Display(), 1280, 960});
    x_ = new XClient(server_->Display());
    matcher_ = new FrameMatcher(WindowFrameMatcher());
  }
  static void TearDownTestSuite() {
    delete matcher_;
    delete x_;
    delete weston_;
    delete server_;
    matcher_ = nullptr;
    x_ = nullptr;
    weston_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override {
    // A Windows build under Wine is no Wayland client.
    VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  }

  VelmoSession Start(VelmoOptions options = {}) {
    options.compositor = weston_;
    return VelmoSession(server_->Display(), *x_, *matcher_, std::move(options));
  }

  // Returns once frames follow each other: input before that is overridden
  // by the start of playback.
  static void WaitForPlaying(VelmoSession& velmo) {
    ASSERT_EQ(velmo.Record([](const auto& s) { return s.size() >= 2; }, kLong).size(), 2u) << "it does not play";
  }

  // `frame` shows and stays.
  static void ExpectShows(VelmoSession& velmo, int frame, const std::string& after) {
    EXPECT_TRUE(velmo.WaitForFrame(frame, kLong)) << "after " << after;
    EXPECT_EQ(velmo.SettledFrame(milliseconds(300), kLong), frame) << "after " << after;
  }

  inline static XvfbServer* server_ = nullptr;
  inline static WestonServer* weston_ = nullptr;
  inline static XClient* x_ = nullptr;
  inline static FrameMatcher* matcher_ = nullptr;
};

TEST_F(WaylandWindowTest, PlaysItsFramesUnscaledInsideTheSunkenEdge) {
  // The session finds the window by its edge: the right edge's lines stand
  // where a client area exactly 1018 wide puts them.
  VelmoSession velmo = Start();
  EXPECT_EQ(velmo.Client().width, ClientWidth);
  const auto seen = velmo.Record([](const auto& s) { return s.size() >= 3; }, kLong);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], (seen[0] + 1) % FrameCount);
  EXPECT_EQ(seen[2], (seen[1] + 1) % FrameCount);
}

TEST_F(WaylandWindowTest, KeysAndThePointerSteerItAsOnX) {
  VelmoSession velmo = Start();
  ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
  velmo.MovePointer(kRight, kBottom);
  // '/' pauses and steps back: from wherever it played to, at the fastest pace.
  x_->PressKey("slash");
  const auto paused = velmo.SettledFrame(milliseconds(300), kLong);
  ASSERT_TRUE(paused) << "no pause after '/'";
  const int p = *paused;
  x_->Type('.');
  ExpectShows(velmo, (p + 1) % FrameCount, "'.'");
  x_->Type('/');
  ExpectShows(velmo, p, "'/'");
  // A click enters scrub mode, where moves step the frames.
  x_->Click();
  ExpectShows(velmo, p, "the click into scrub mode");
  velmo.MovePointer(900, 300);
  ExpectShows(velmo, (p + 1) % FrameCount, "a move in scrub mode");
  velmo.MovePointer(900, 200);
  ExpectShows(velmo, p, "a move up in scrub mode");
  x_->Click();
  // At the bottom-right pace: faster, a dozen steps or more could pass
  // between two reads of the screen (the screen gets one picture a refresh,
  // the latest step), and forward would look backward.
  velmo.MovePointer(kRight, kBottom);
  x_->Type('+');
  // Frames slip by between two reads of the screen; none goes backward.
  const auto seen = velmo.Record([](const auto& s) { return s.size() >= 6; }, kLong);
  ASSERT_EQ(seen.size(), 6u) << "after '+'";
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const int step = (seen[i] - seen[i - 1] + FrameCount) % FrameCount;
    EXPECT_TRUE(step > 0 && step < FrameCount / 2) << seen[i - 1] << " then " << seen[i] << " after '+'";
  }
}

// Every way a person ends it there: status 0, and nothing on its error
// output (no library's complaint either).
TEST_F(WaylandWindowTest, EscapeDoubleClickAndTheCloseButtonEndItQuietly) {
  struct Ending {
    const char* what;
    std::function<bool(VelmoSession&)> act;  // false if it cannot be done in this window's place
  };
  const Ending endings[] = {
      {"Escape", [](VelmoSession&) { return x_->PressKey("Escape"), true; }},
      {"a double-click",
       [](VelmoSession& velmo) {
         velmo.MovePointer(500, 400);
         x_->DoubleClick();
         return true;
       }},
      {"the close button",
       [](VelmoSession& velmo) {
         // The compositor places new windows at random; a title bar above
         // the output's top cannot be reached.
         if (velmo.Client().y < kTitleBarHeight) return false;
         velmo.MovePointer(ClientWidth - kCloseButtonFromRight, -kTitleBarHeight / 2);
         x_->Click();
         return true;
       }},
  };
  const auto log = std::filesystem::temp_directory_path() / ("velmo-wayland-" + std::to_string(getpid()));
  for (const Ending& ending : endings) {
    bool done = false;
    for (int attempt = 0; attempt < 10 && !done; ++attempt) {
      VelmoOptions options;
      options.stderr_path = log.string();
      VelmoSession velmo = Start(options);
      ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo)) << ending.what;
      done = ending.act(velmo);
      if (!done) continue;
      const auto status = velmo.Process().WaitExit(milliseconds(2000));
      ASSERT_TRUE(status) << "still running two seconds after " << ending.what;
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
          << DescribeWaitStatus(*status) << " after " << ending.what;
      EXPECT_EQ(FileText(log), "") << "after " << ending.what;
    }
    EXPECT_TRUE(done) << ending.what << ": the window never opened where it could be done";
  }
  std::filesystem::remove(log);
}

TEST_F(WaylandWindowTest, XIsTheFirstChoiceWhenBothDisplaysAreNamed) {
  const auto weston = weston_->ClientEnvironment();
  std::vector<std::string> env = weston;
  env.push_back("DISPLAY=" + server_->Display());
  {
    ChildProcess velmo(TestSetup().program.Argv(), {ProgramEnvironment(env), "", {}, {}});
    EXPECT_TRUE(x_->WaitForWindowOf(velmo.Pid(), kLong)) << "no X window with both displays named";
  }
  // SDL_VIDEODRIVER, as games have it exported, chooses Wayland.
  VelmoOptions options;
  options.env = {"SDL_VIDEODRIVER=wayland", "DISPLAY=" + server_->Display()};
  VelmoSession velmo = Start(options);
  EXPECT_FALSE(x_->WaitForWindowOf(velmo.Process().Pid(), milliseconds(0))) << "an X window with Wayland chosen";
}

TEST(WaylandWithoutSeat, SaysSoInOneLineAndFails) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  // A compositor without input devices (a kiosk, a headless one).
  const WestonServer weston({});
  const auto log = std::filesystem::temp_directory_path() / ("velmo-seatless-" + std::to_string(getpid()));
  ChildProcess velmo(TestSetup().program.Argv(),
                     {ProgramEnvironment(weston.ClientEnvironment(), {"DISPLAY"}), "", {}, log.string()});
  const auto status = velmo.WaitExit(kLong);
  ASSERT_TRUE(status) << "hangs on a compositor without a seat";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeWaitStatus(*status);
  const std::string text = FileText(log);
  EXPECT_TRUE(IsOneVelmoLine(text));
  EXPECT_NE(text.find("seat"), std::string::npos) << text;
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace velmo::testing
