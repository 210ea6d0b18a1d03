// The real program as a native Wayland client: weston runs nested in a
// private Xvfb, the program's window is read back from weston's output
// window, and XTest input sent to that window reaches the program through
// the compositor.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "window_rules/fractional_scale.h"
#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "window_rules/window_caption.h"
#include "pictures/embedded_frames.h"
#include "pictures/jpeg_decoder.h"
#include "kit/wayland/fake_touch.h"
#include "kit/wayland/seat_proxy.h"
#include "pace_log_file.h"
#include "playback/playback_loop.h"
#include "sharp_picture.h"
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

// Each test on each compositor people use: weston (the reference
// compositor), sway (wlroots, tiling, server-side title bars) and GNOME's
// mutter (no server-side title bars: libdecor draws one).
class WaylandWindowTest : public ::testing::TestWithParam<std::string>, protected DisplaySuite {
 protected:
  static void SetUpTestSuite() {
    if (!TestSetup().Program.Native) return;
    OpenDisplays({.ExistingDisplay = "", .Server = {"1280x1024x24", ""}, .Compositor = ""});
  }
  static void TearDownTestSuite() { CloseDisplays(); }
  void SetUp() override {
    // A Windows build under Wine is no Wayland client.
    VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
    if (const std::string missing = MissingLibdecorPlugin(GetParam()); !missing.empty()) GTEST_SKIP() << missing;
    compositor_ = testkit::StartCompositor(GetParam(), server_->Display(), 1280, 960);
    // The compositor's pointer at its output's far corner, off the window
    // to come: some (mutter 48) put theirs at the output's middle, where
    // it would set the window's pace before any test moves it.
    const Rect output = x_->Geometry(compositor_->OutputWindow());
    x_->MovePointerOnScreen(output.X + output.Width + 10, output.Y + output.Height + 10);
    x_->MovePointer(compositor_->OutputWindow(), output.Width - 1, output.Height - 1);
  }
  void TearDown() override { compositor_.reset(); }

  VelmoSession Start(VelmoOptions options = {}) {
    options.compositor = compositor_.get();
    return VelmoSession(server_->Display(), *x_, *matcher_, std::move(options));
  }

  std::unique_ptr<testkit::NestedCompositor> compositor_;
};

TEST_P(WaylandWindowTest, PlaysItsFramesUnscaledInsideTheSunkenEdge) {
  // The session finds the window by its edge: the right edge's lines stand
  // where a client area exactly 1018 wide puts them.
  VelmoSession velmo = Start();
  EXPECT_EQ(velmo.Client().Width, ClientWidth);
  const auto seen = velmo.Record([](const auto& s) { return s.size() >= 3; }, kLong);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], (seen[0] + 1) % FrameCount);
  EXPECT_EQ(seen[2], (seen[1] + 1) % FrameCount);
}

// The arrow over the picture: asked for by name where the compositor offers
// cursor shapes and the program was built with them (its release's
// wayland-protocols has cursor-shape-v1), with no cursor theme loaded; else
// a buffer of the theme's arrow. Read from the program's own protocol log.
TEST_P(WaylandWindowTest, AsksForTheArrowByNameWhereTheCompositorOffersIt) {
  const auto log_path =
      std::filesystem::temp_directory_path() / ("velmo-wayland-debug-" + std::to_string(getpid()));
  VelmoOptions options;
  options.env = {"WAYLAND_DEBUG=1"};
  options.stderr_path = log_path.string();
  const auto read_log = [&] {
    std::ifstream in(log_path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    VelmoSession velmo = Start(std::move(options));
    ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
    velmo.MovePointer(kRight / 2, kBottom / 2);
    const auto give_up = std::chrono::steady_clock::now() + kLong;
    while (read_log().find(".set_shape(") == std::string::npos &&
           read_log().find(".set_cursor(") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  const std::string text = read_log();
  std::filesystem::remove(log_path);
  const bool offered = text.find("\"wp_cursor_shape_manager_v1\"") != std::string::npos;
#ifdef VELMO_CURSOR_SHAPE
  const bool by_name = offered;
#else
  const bool by_name = false;
#endif
  if (by_name) {
    EXPECT_NE(text.find("wp_cursor_shape_device_v1"), std::string::npos) << "no cursor shape device asked for";
    EXPECT_NE(text.find(".set_shape("), std::string::npos) << "the arrow not asked for by name";
  } else {
    EXPECT_NE(text.find(".set_cursor("), std::string::npos) << "no arrow set (cursor shapes offered: " << offered << ")";
  }
}

TEST_P(WaylandWindowTest, KeysAndThePointerSteerItAsOnX) {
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
TEST_P(WaylandWindowTest, EscapeDoubleClickAndTheCloseButtonEndItQuietly) {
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
      {"the compositor's close",
       [this](VelmoSession& velmo) {
         // Where the compositor draws the title bar it has its own close
         // (sway: a key binding, its `kill`); libdecor's bar has a button.
         if (compositor_->Name() == "sway") return compositor_->CloseFocusedWindow();
         // The compositor places new windows at random; a title bar above
         // the output's top cannot be reached.
         if (velmo.Client().Y < kTitleBarHeight) return false;
         velmo.MovePointer(ClientWidth - kCloseButtonFromRight, -kTitleBarHeight / 2);
         x_->Click();
         return true;
       }},
  };
  const auto log = std::filesystem::temp_directory_path() / ("velmo-wayland-" + std::to_string(getpid()));
  for (const Ending& ending : endings) {
    // Started again only where the compositor put the window's title bar
    // out of reach above its output, as a person would meet it and open it
    // again: where the window opens is the compositor's choice, and a window
    // that can be closed and does not end quietly fails at once.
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


// The choice is the program's, the same whatever the compositor: on weston.
TEST(WaylandChoice, WaylandIsTheFirstChoiceWhenBothDisplaysAreNamed) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  XvfbServer server({"1280x1024x24", ""});
  WestonServer weston({server.Display(), 1280, 960});
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  // A Wayland session names its XWayland too: the native window comes
  // first, shown by the compositor, with no X window at all.
  {
    VelmoOptions options;
    options.env = {"DISPLAY=" + server.Display()};
    options.compositor = &weston;
    VelmoSession velmo(server.Display(), x, matcher, std::move(options));
    EXPECT_FALSE(x.WaitForWindowOf(velmo.Process().Pid(), milliseconds(0))) << "an X window with both displays named";
  }
  // SDL_VIDEODRIVER, as games have it exported, chooses X.
  std::vector<std::string> env = weston.ClientEnvironment();
  env.push_back("DISPLAY=" + server.Display());
  env.push_back("SDL_VIDEODRIVER=x11");
  ChildProcess velmo(TestSetup().Program.Argv(), {ProgramEnvironment(env), "", {}, {}});
  EXPECT_TRUE(x.WaitForWindowOf(velmo.Pid(), kLong)) << "no X window with SDL_VIDEODRIVER=x11";
}

// Where the picture's top-left pixel lies in `shot` of an output at scale
// 2: inside the sunken edge, whose two outer lines (grey 160, then 105)
// come back as lines two pixels thick.
// The top edge's outer line runs from the left end to just short of the right.
constexpr int EdgeWidthOfTopLine() { return EdgeRight; }

std::optional<std::pair<int, int>> PictureCornerAtScaleTwo(const testkit::Picture& shot) {
  constexpr std::uint32_t kOuter = 0xA0A0A0, kInner = 0x696969;
  const auto grey = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFF; };
  // Found by the inner line (grey 105), which lies inside the window: the
  // compositor may soften the window's outermost device pixels where it
  // blends them with what is around (weston's renderer at scale 2 does), but
  // never what lies within. Its top runs to just short of the right edge,
  // its left down past the window's bottom.
  const int across = 2 * (EdgeWidthOfTopLine() - 2);
  const int down = 2 * (ClientHeight - 2);
  for (int y = 1; y + down < shot.Height; ++y) {
    for (int x = 1; x + across < shot.Width; ++x) {
      if (grey(x, y) != kInner || grey(x + 1, y + 1) != kInner || grey(x - 1, y - 1) != kOuter ||
          grey(x + across - 1, y) != kInner || grey(x + across - 1, y + 1) != kInner ||
          grey(x, y + down - 1) != kInner || grey(x + 1, y + down - 1) != kInner) {
        continue;
      }
      return std::pair{x + 2 * (SurfaceBorder - 1), y + 2 * (SurfaceBorder - 1)};
    }
  }
  return std::nullopt;
}

// The picture at scale 1, taken from the top-left pixel of each block of
// `shot`, the picture's top-left pixel at `corner`.
testkit::Picture PictureFromBlocks(const testkit::Picture& shot, std::pair<int, int> corner) {
  testkit::Picture picture{VisibleWidth, VisibleHeight, {}};
  picture.Pixels.assign(static_cast<std::size_t>(VisibleWidth) * VisibleHeight, 0);
  for (int y = 0; y < VisibleHeight; ++y) {
    for (int x = 0; x < VisibleWidth; ++x) {
      picture.Pixels[static_cast<std::size_t>(y) * VisibleWidth + x] =
          shot.At(corner.first + 2 * x, corner.second + 2 * y);
    }
  }
  return picture;
}

// The blocks of 2 x 2 pixels in `shot` that are not all of one colour.
int SoftBlocks(const testkit::Picture& shot, std::pair<int, int> corner) {
  int soft = 0;
  for (int y = 0; y < VisibleHeight; ++y) {
    for (int x = 0; x < VisibleWidth; ++x) {
      const int bx = corner.first + 2 * x, by = corner.second + 2 * y;
      const std::uint32_t p = shot.At(bx, by);
      if (shot.At(bx + 1, by) != p || shot.At(bx, by + 1) != p || shot.At(bx + 1, by + 1) != p) ++soft;
    }
  }
  return soft;
}

TEST(WaylandAtScaleTwo, ShowsEachPicturePixelAsAnExactTwoByTwoBlock) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  XvfbServer server({"2560x2048x24", ""});
  WestonServer weston({server.Display(), 1200, 960, 2});
  XClient x(server.Display());
  // The pointer at the output's far corner, off the window: over the
  // picture it would set a pace at which two reads of the output, each
  // slow at this size on a busy machine, hardly ever agree.
  const Rect output = x.Geometry(weston.OutputWindow());
  x.MovePointer(weston.OutputWindow(), output.Width - 1, output.Height - 1);
  ChildProcess velmo(TestSetup().Program.Argv(),
                     {ProgramEnvironment(weston.ClientEnvironment(), {"DISPLAY"}), "", {}, {}});
  const FrameMatcher matcher(VisibleWidth, VisibleHeight, testkit::MatchRule{});
  std::optional<int> frame;
  testkit::Picture shot;
  std::pair<int, int> corner;
  bool pointer_aside = false;
  const auto give_up = std::chrono::steady_clock::now() + kLong;
  while (!frame && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(100));
    if (!ReadSteady(x, weston.OutputWindow(), shot)) continue;
    const auto found = PictureCornerAtScaleTwo(shot);
    if (!found || found->first + 2 * VisibleWidth > shot.Width || found->second + 2 * VisibleHeight > shot.Height) {
      continue;
    }
    corner = *found;
    if (!pointer_aside) {
      // The compositor draws its arrow over what is beneath: it goes beside
      // the window (the output is wider than it), and the reading starts anew.
      const int left_of_window = corner.first - 2 * SurfaceBorder;
      x.MovePointer(weston.OutputWindow(), left_of_window > 40 ? 10 : shot.Width - 10, shot.Height / 2);
      pointer_aside = true;
      shot = {};
      continue;
    }
    frame = matcher.Match(PictureFromBlocks(shot, corner));
  }
  ASSERT_TRUE(frame) << "no frame at twice its size, whole, on the output at scale 2";
  // Every block one colour: no pixel softened by filtering.
  EXPECT_EQ(SoftBlocks(shot, corner), 0)
      << "blocks of 2 x 2 pixels not of one colour, of " << VisibleWidth * VisibleHeight;
}

// A compositor that scales its output by 1.5 and offers the window its
// fractional scale (KWin, sway from 1.8): the window draws the output's
// device pixels itself, each showing exactly one picture pixel (runs of 1
// and 2 device pixels), which the compositor puts on its output
// unfiltered. At 1.5 the window is a whole number of device pixels each way
// (1527 x 1104); at 1.25 and 1.75 its width is not (1272.5, 1781.5), and
// KWin 5.27 draws the buffer there shifted by parts of a pixel, off the
// device grid: only 1.5 is held to. Skipped where the compositor is not
// installed, and where its release's version offers no fractional scale
// to its windows (KWin 6's nested output, sway before 1.8).
class WaylandAtOneAndAHalf : public ::testing::TestWithParam<std::string> {};

TEST_P(WaylandAtOneAndAHalf, ShowsEachPicturePixelAsRunsOfWholeDevicePixels) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  const std::string name = GetParam();
  const auto [major, minor] = testkit::PackageVersion(name == "kwin" ? "kwin-wayland" : name);
  if (major == 0) GTEST_SKIP() << name << " is not installed";
  // KWin 6 draws its nested output at 1.5 but offers its windows a preferred
  // scale of 1 (120ths: 120), and scales their buffers up itself.
  if (name == "kwin" && major >= 6) {
    GTEST_SKIP() << "not on this release: KWin 6's nested output offers its windows no fractional scale";
  }
  if (name == "sway" && major == 1 && minor < 8) {
    GTEST_SKIP() << "not on this release: sway " << major << "." << minor << " offers no fractional scale";
  }
  XvfbServer server({"2400x1800x24", ""});
  std::unique_ptr<testkit::NestedCompositor> compositor;
  if (name == "kwin") {
    compositor = std::make_unique<testkit::KWinServer>(server.Display(), 1400, 1100, 1.5);
  } else {
    compositor = std::make_unique<testkit::SwayServer>(server.Display(), 1400, 1100, 1.5);
  }
  XClient x(server.Display());
  const Rect output = x.Geometry(compositor->OutputWindow());
  x.MovePointer(compositor->OutputWindow(), output.Width - 1, output.Height - 1);
  ChildProcess velmo(ProgramArgvFor(*compositor),
                     {ProgramEnvironment(compositor->ClientEnvironment(), {"DISPLAY"}), "", {}, {}, false,
                      compositor->ClientUser()});
  const NearestGrid grid(ClientWidth, ClientHeight, 180);
  const SharpReading reading =
      ReadSharpPicture(x, compositor->OutputWindow(), grid, std::chrono::steady_clock::now() + kLong);
  ASSERT_TRUE(reading.frame) << "no frame at 1.5 times its size, whole, on " << name << "'s output";
  EXPECT_EQ(reading.soft, 0) << "device pixels unlike the picture pixel they show, of " << reading.device_pixels;
  EXPECT_EQ(reading.changed, 0) << "picture pixels unlike frame " << *reading.frame << "'s, of "
                                << VisibleWidth * VisibleHeight;
}

// A keyboard and a pointer that go away and come back (a Bluetooth keyboard
// asleep and awake, a KVM switch, an on-screen keyboard): the program lets
// go of the devices that went, takes the new ones, and they steer it. The
// compositor's connection runs through a proxy that makes its seats lose
// their devices and regain them, as they would on a real unplug.
// Stopped (SIGSTOP) and continued (SIGCONT), the program keeps its pace as
// on X: the steps that fell due while it was stopped come at once.
TEST_P(WaylandWindowTest, StoppedAndContinuedItMakesTheStepsDueAtOnce) {
  const PaceLogFile log;
  // The start pace, a step a second: the pointer is off the window.
  constexpr double kPauseS = StartDelay / 1e6;
  double continued_s = 0;
  {
    VelmoOptions options;
    options.env = {log.Variable()};
    VelmoSession velmo = Start(options);
    // Stopped just after a step, for two pauses and a fifth: the next step
    // after the continue is due well before a pause restarted whole would end.
    WaitForPlaying(velmo);
    continued_s = StopAndContinue(velmo.Process(), milliseconds(2200));
    WaitForPlaying(velmo);
  }
  EXPECT_EQ(StepsDueWhileStoppedLate(log.Read(), continued_s, kPauseS), "");
}

class WaylandSeatChangeTest : public WaylandWindowTest {};

TEST_P(WaylandSeatChangeTest, AKeyboardAndAPointerThatComeBackSteerIt) {
  testkit::SeatProxy proxy(*compositor_);
  VelmoOptions options;
  options.compositor = &proxy;
  VelmoSession velmo(server_->Display(), *x_, *matcher_, std::move(options));
  ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
  ASSERT_TRUE(proxy.WaitForDevices(kLong)) << "no keyboard and pointer taken at the start";
  for (int round = 0; round < 2; ++round) {
    proxy.LimitCapabilities(0);
    ASSERT_TRUE(proxy.WaitForReleases(kLong)) << "the keyboard and pointer that went are kept (round " << round << ")";
    proxy.RestoreCapabilities();
    ASSERT_TRUE(proxy.WaitForDevices(kLong)) << "no new keyboard or pointer taken (round " << round << ")";
  }
  // The new keyboard's keys: '/' pauses, '.' steps.
  x_->Focus(compositor_->OutputWindow());
  x_->PressKey("slash");
  const auto paused = velmo.SettledFrame(milliseconds(300), kLong);
  ASSERT_TRUE(paused) << "no pause after '/' on the keyboard that came back";
  x_->Type('.');
  ExpectShows(velmo, (*paused + 1) % FrameCount, "'.' on the keyboard that came back");
  // The new pointer, once it comes onto the window: a double-click ends it.
  const Rect output = x_->Geometry(compositor_->OutputWindow());
  x_->MovePointer(compositor_->OutputWindow(), output.Width - 1, output.Height - 1);
  velmo.MovePointer(500, 400);
  x_->DoubleClick();
  const auto status = velmo.Process().WaitExit(milliseconds(5000));
  ASSERT_TRUE(status) << "still running after a double-click with the pointer that came back";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
}

// A finger on the screen is the pointer, as on the page: touches put on
// KWin's output through its fake input reach the window as wl_touch events.
class WaylandTouchTest : public WaylandWindowTest {
 protected:
  void SetUp() override {
    WaylandWindowTest::SetUp();
    if (IsSkipped()) return;
    touch_ = std::make_unique<testkit::FakeTouch>(*compositor_);
    ASSERT_TRUE(touch_->Available()) << GetParam() << " offers no fake input with touches";
  }
  void TearDown() override {
    touch_.reset();
    WaylandWindowTest::TearDown();
  }

  static double NowS() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

  // Finger `id` down at, moved to, client pixel (x, y) of `velmo`'s window.
  void Down(VelmoSession& velmo, std::uint32_t id, int x, int y) {
    touch_->Down(id, velmo.Client().X + x + 0.5, velmo.Client().Y + y + 0.5);
  }
  void Motion(VelmoSession& velmo, std::uint32_t id, int x, int y) {
    touch_->Motion(id, velmo.Client().X + x + 0.5, velmo.Client().Y + y + 0.5);
  }
  void Tap(VelmoSession& velmo, std::uint32_t id, int x, int y) {
    Down(velmo, id, x, y);
    touch_->Up(id);
    ASSERT_TRUE(touch_->Sync());
  }
  // Escape on the compositor's keyboard.
  void PressEscape() {
    x_->Focus(compositor_->OutputWindow());
    x_->PressKey("Escape");
  }

  std::unique_ptr<testkit::FakeTouch> touch_;
};

// More steps logged from `from_s` to the loop's end than the start pace (a
// second a step) could make in that time: the pointer's pace was set. The
// log says what the program did, on its own clock.
std::string FasterThanTheStartPaceAfter(const std::vector<PaceLine>& lines, double from_s) {
  const auto end = std::find_if(lines.begin(), lines.end(), [](const PaceLine& l) { return l.What == 'e'; });
  if (end == lines.end()) return "no end logged";
  long long steps = 0;
  for (const PaceLine& line : lines) {
    if (line.What == 's' && line.AtS > from_s && line.AtS <= end->AtS) steps += line.Count;
  }
  const double start_pace_steps = (end->AtS - from_s) / (StartDelay / 1e6);
  if (steps > start_pace_steps + 5) return "";
  return std::to_string(steps) + " steps in " + std::to_string(end->AtS - from_s) + " s after the tap";
}

TEST_P(WaylandTouchTest, ATapAtTheBottomRightPlaysAtThePointersSlowestPace) {
  const PaceLogFile log;
  double tapped_s = 0;
  {
    VelmoOptions options;
    options.env = {log.Variable()};
    VelmoSession velmo = Start(options);
    ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
    tapped_s = NowS();
    ASSERT_NO_FATAL_FAILURE(Tap(velmo, 0, kRight, kBottom));
    // The tap's click turns scrub mode on, which stops nothing until a move:
    // it plays on, at the pace set where the finger landed.
    const auto seen = velmo.Record([](const auto& s) { return s.size() >= 12; }, kLong);
    EXPECT_EQ(seen.size(), 12u) << "it does not play on after the tap";
    // Its click turned scrub mode on: a finger landing now is a scrub move,
    // which stops the play; its lift, a click, turns scrub mode off again.
    Down(velmo, 1, 900, 300);
    ASSERT_TRUE(touch_->Sync());
    EXPECT_TRUE(velmo.SettledFrame(milliseconds(300), kLong)) << "no pause: the tap made no click";
    touch_->Up(1);
    ASSERT_TRUE(touch_->Sync());
    EXPECT_EQ(velmo.Record([](const auto& s) { return s.size() >= 3; }, kLong).size(), 3u)
        << "it does not play on after the second tap";
    PressEscape();
    const auto status = velmo.Process().WaitExit(milliseconds(5000));
    ASSERT_TRUE(status) << "still running after Escape";
  }
  EXPECT_EQ(FasterThanTheStartPaceAfter(log.Read(), tapped_s), "");
}

TEST_P(WaylandTouchTest, ADoubleTapEndsItQuietly) {
  VelmoSession velmo = Start();
  ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
  // The second tap lands a little off the first, as a finger does.
  Down(velmo, 0, 500, 400);
  touch_->Up(0);
  Down(velmo, 1, 506, 395);
  touch_->Up(1);
  ASSERT_TRUE(touch_->Sync());
  const auto status = velmo.Process().WaitExit(milliseconds(5000));
  ASSERT_TRUE(status) << "still running after a double tap";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
}

// In scrub mode a drag steps: down a frame ahead, up a frame back; its lift
// is no click, so the next drag scrubs too. A second finger does nothing.
TEST_P(WaylandTouchTest, ADragInScrubModeStepsAndASecondFingerDoesNothing) {
  VelmoSession velmo = Start();
  ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
  ASSERT_NO_FATAL_FAILURE(Tap(velmo, 0, kRight, kBottom));  // the fast pace, and scrub mode on
  // Landing is a move: in scrub mode it steps forward, and stops the play.
  Down(velmo, 1, 900, 300);
  ASSERT_TRUE(touch_->Sync());
  const auto landed = velmo.SettledFrame(milliseconds(300), kLong);
  ASSERT_TRUE(landed) << "no pause after the finger landed in scrub mode";
  const int p = *landed;
  Motion(velmo, 1, 900, 200);
  ExpectShows(velmo, (p + FrameCount - 1) % FrameCount, "a drag up in scrub mode");
  // A second finger, down and dragged, while the first is down.
  Down(velmo, 2, 300, 100);
  Motion(velmo, 2, 300, 500);
  touch_->Up(2);
  Motion(velmo, 1, 900, 250);
  ExpectShows(velmo, p, "a drag down in scrub mode, a second finger on the screen");
  touch_->Up(1);
  ASSERT_TRUE(touch_->Sync());
  // Still in scrub mode: the next finger's landing steps.
  Down(velmo, 3, 900, 260);
  ASSERT_TRUE(touch_->Sync());
  ExpectShows(velmo, (p + 1) % FrameCount, "landing again after a drag");
  touch_->Up(3);
  ASSERT_TRUE(touch_->Sync());
}

// A touch the compositor takes back is no click and no first tap: a tap
// where it was, at once, is a click (scrub mode on, the play goes on) and
// does not end the program.
TEST_P(WaylandTouchTest, ACancelledTouchIsNoTap) {
  VelmoSession velmo = Start();
  ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
  Down(velmo, 0, kRight, kBottom);
  touch_->Cancel();
  ASSERT_NO_FATAL_FAILURE(Tap(velmo, 1, kRight, kBottom));
  const auto seen = velmo.Record([](const auto& s) { return s.size() >= 6; }, kLong);
  EXPECT_EQ(seen.size(), 6u) << "it does not play on after a cancelled touch and a tap";
  EXPECT_EQ(velmo.Process().WaitExit(milliseconds(0)), std::nullopt) << "a cancelled touch and a tap ended it";
  // Scrub mode is on (the tap's click, the cancelled touch's none): a move steps and stops.
  Down(velmo, 2, 900, 300);
  ASSERT_TRUE(touch_->Sync());
  EXPECT_TRUE(velmo.SettledFrame(milliseconds(300), kLong)) << "no pause: the tap after the cancelled touch made no click";
  touch_->Up(2);
  ASSERT_TRUE(touch_->Sync());
}

// A touch screen that goes and comes back (turned off and on): the program
// lets go of the touch that went, takes the new one, and a double tap on it
// ends the program. Through the seat proxy, as the keyboard's and pointer's.
TEST_P(WaylandTouchTest, ATouchScreenThatComesBackSteersIt) {
  constexpr std::uint32_t kPointerAndKeyboard = 1 | 2;  // wl_seat's bits, touch (4) gone
  testkit::SeatProxy proxy(*compositor_);
  VelmoOptions options;
  options.compositor = &proxy;
  VelmoSession velmo(server_->Display(), *x_, *matcher_, std::move(options));
  ASSERT_NO_FATAL_FAILURE(WaitForPlaying(velmo));
  ASSERT_TRUE(proxy.WaitForDevices(kLong)) << "no touch taken at the start";
  for (int round = 0; round < 2; ++round) {
    proxy.LimitCapabilities(kPointerAndKeyboard);
    ASSERT_TRUE(proxy.WaitForReleases(kLong)) << "the touch that went is kept (round " << round << ")";
    proxy.RestoreCapabilities();
    ASSERT_TRUE(proxy.WaitForDevices(kLong)) << "no new touch taken (round " << round << ")";
  }
  Down(velmo, 0, 500, 400);
  touch_->Up(0);
  Down(velmo, 1, 500, 400);
  touch_->Up(1);
  ASSERT_TRUE(touch_->Sync());
  const auto status = velmo.Process().WaitExit(milliseconds(5000));
  ASSERT_TRUE(status) << "still running after a double tap on the touch that came back";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandTouchTest, ::testing::Values("kwin"),
                         [](const auto& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandSeatChangeTest, ::testing::Values("weston", "sway", "mutter", "kwin"),
                         [](const auto& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandAtOneAndAHalf, ::testing::Values("kwin", "sway"),
                         [](const auto& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandWindowTest, ::testing::Values("weston", "sway", "mutter"),
                         [](const auto& info) { return info.param; });

// sway tiles every window that may take any size: a window of one size
// only floats, at that size, under its title and app id. sway draws title
// bars (xdg-decoration): the window asks for sway's and leaves libdecor's
// drawing plugin (cairo, pango and fonts, megabytes of them) unloaded.
TEST(WaylandOnSway, FloatsAtItsOwnSizeUnderItsTitleAndAppId) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  XvfbServer server({"1280x1024x24", ""});
  testkit::SwayServer sway(server.Display(), 1280, 960);
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  VelmoOptions options;
  options.compositor = &sway;
  VelmoSession velmo(server.Display(), x, matcher, std::move(options));
  // Compact JSON from sway: the window's node names the app id and title.
  std::string tree = sway.Tree();
  const auto app = tree.find(R"("app_id":"org.velmo.Velmo")");
  ASSERT_NE(app, std::string::npos) << tree;
  // The node's own fields around its app id.
  const auto node_start = tree.rfind(R"({"id":)", app);
  const auto node_end = tree.find(R"("nodes":)", app);
  const std::string node = tree.substr(node_start, node_end == std::string::npos ? std::string::npos : node_end - node_start);
  std::string caption;  // as JSON writes it: sway escapes the slash
  for (const char c : std::string(WindowCaption)) caption += c == '/' ? std::string("\\/") : std::string(1, c);
  EXPECT_NE(node.find(R"("name":")" + caption + '"'), std::string::npos) << node;
  EXPECT_NE(node.find(R"("type":"floating_con")"), std::string::npos) << node;
  EXPECT_NE(node.find(R"("width":1018,"height":736})"), std::string::npos) << node;
  EXPECT_NE(node.find(R"("border":"normal")"), std::string::npos) << "not sway's title bar: " << node;
  const std::string maps = FileText("/proc/" + std::to_string(velmo.Process().Pid()) + "/maps");
  ASSERT_NE(maps, "");
  EXPECT_EQ(maps.find("libdecor/plugins"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("libcairo"), std::string::npos) << maps;
}

TEST(WaylandLostCompositor, EndsTheProgramWithOneLineAndAFailureStatus) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  XvfbServer server({"1280x1024x24", ""});
  WestonServer weston({server.Display(), 1280, 960});
  XClient x(server.Display());
  const FrameMatcher matcher = WindowFrameMatcher();
  const auto log = std::filesystem::temp_directory_path() / ("velmo-lost-wayland-" + std::to_string(getpid()));
  {
    VelmoOptions options;
    options.stderr_path = log.string();
    options.exit_status = 1;
    options.compositor = &weston;
    VelmoSession velmo(server.Display(), x, matcher, std::move(options));
    ASSERT_TRUE(velmo.WaitForFrame(1, kLong));
    // The compositor crashes (or the session ends under it).
    kill(weston.Pid(), SIGKILL);
    const auto status = velmo.Process().WaitExit(milliseconds(3000));
    ASSERT_TRUE(status) << "still running three seconds after the compositor went away";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeWaitStatus(*status);
    EXPECT_TRUE(IsOneVelmoLine(FileText(log), "lost the connection to the Wayland compositor"));
  }
  std::filesystem::remove(log);
}

TEST(WaylandWithoutSeat, SaysSoInOneLineAndFails) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  // A compositor without input devices (a kiosk, a headless one).
  const WestonServer weston({});
  const auto log = std::filesystem::temp_directory_path() / ("velmo-seatless-" + std::to_string(getpid()));
  ChildProcess velmo(TestSetup().Program.Argv(),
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
