// The real program in a real X window: started on a private Xvfb server,
// watched through the screen, closed as a desktop closes it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "pictures/frame_size.h"
#include "window_rules/picture_scale.h"
#include "pictures/embedded_frames.h"
#include "pictures/jpeg_decoder.h"
#include "pace_log_file.h"
#include "kit/x/unused_display.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

TEST_F(XWindowTest, OpensWithTheFullCaptionAndClientSize) {
  VelmoSession velmo = Start();
  EXPECT_EQ(x_->Caption(velmo.Window()),
            "Velmo   SingleCylinder CylinderWall Disassembly                "
            "Use: SpaceBar + - / * mouse , .      ESC to Quit");
  const Rect g = x_->Geometry(velmo.Window());
  EXPECT_EQ(g.Width, 1018);
  EXPECT_EQ(g.Height, 736);
}

TEST_F(XWindowTest, ShowsFrameZeroThenPlaysOneTwoThreeUnscaled) {
  // Frame 0 shows only while the others load. A native program is run in
  // slices until its window is read, so frame 0 cannot slip by; one started
  // through a launcher (Wine) cannot be stopped that way, and its frame 0
  // may be gone before the first read: then the sequence starts at 1.
  const bool native = TestSetup().Program.Native;
  VelmoSession::Options options;
  options.sliced_start = native;
  VelmoSession velmo = Start(options);
  const auto seen = velmo.Record([](const auto& s) { return s.size() >= 4; }, milliseconds(8000));
  const std::vector<int> from_zero{0, 1, 2, 3};
  if (native || seen.empty() || seen.front() == 0) {
    EXPECT_EQ(seen, from_zero);
  } else {
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4})) << "frame 0 not seen, and then not 1, 2, 3, 4 in turn";
  }

  // The frame sits inside a sunken edge: darker above and left, lighter right.
  const auto shot = x_->Grab(velmo.Window());
  ASSERT_TRUE(shot);
  auto grey = [&](int x, int y) { return shot->At(x, y) & 0xFF; };
  EXPECT_LT(grey(0, 300), grey(ClientWidth - 1, 300));
  EXPECT_LT(grey(300, 1), grey(ClientWidth - 2, 300));
}

TEST_F(XWindowTest, TheBinaryAloneStartedElsewhereStillShowsItsFrames) {
  const auto folder = std::filesystem::temp_directory_path() / ("velmo-alone-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto copy = folder / "velmo";
  std::filesystem::copy_file(TestSetup().Program.Path, copy, std::filesystem::copy_options::overwrite_existing);
  {
    VelmoSession velmo = Start({copy.string(), "/", ""});
    EXPECT_TRUE(velmo.WaitForFrame(1, milliseconds(5000)));
  }
  std::filesystem::remove_all(folder);
}

TEST_F(XWindowTest, ClosingTheWindowEndsTheProcessCleanly) {
  const PaceLogFile log;
  VelmoSession::Options options;
  options.env = {log.Variable()};
  VelmoSession velmo = Start(options);
  ASSERT_TRUE(velmo.WaitForFrame(1, milliseconds(10000)));
  x_->RequestClose(velmo.Window());
  const auto status = velmo.Process().WaitExit(milliseconds(10000));
  ASSERT_TRUE(status) << "still running after the close request";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Inside the one-second pause it was in, by its own log.
  if (TestSetup().Program.Native) {
    EXPECT_EQ(EndedOutsideItsPause(log.Read(), 1.000001), "");
  }
}

// The pictures are the product: each must be told from every other on screen,
// the frame without the cylinder wall and each part taken off included.
TEST(FrameMatcherOnTheBuiltInFrames, TellsEveryFrameFromEveryOther) {
  const FrameMatcher matcher = WindowFrameMatcher();
  JpegDecoder decoder;
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(FrameWidth) * FrameHeight);
  for (int shown = 0; shown < FrameCount; ++shown) {
    decoder.DecodeBgrx(EmbeddedFrames()[static_cast<std::size_t>(shown)],
                       {reinterpret_cast<std::uint8_t*>(frame.data()), frame.size() * 4}, FrameWidth * 4);
    // The part of the frame the window shows, as read back from the screen.
    Picture shot{VisibleWidth, VisibleHeight, {}};
    for (int y = 0; y < VisibleHeight; ++y) {
      for (int x = 0; x < VisibleWidth; ++x) {
        shot.Pixels.push_back(frame[static_cast<std::size_t>(y) * FrameWidth + x] & 0xFFFFFFu);
      }
    }
    EXPECT_EQ(matcher.Match(shot), shown);
    for (int other = 0; other < FrameCount; ++other) {
      if (other == shown) continue;
      EXPECT_GT(matcher.Mismatch(shot, other), 0.002) << shown << " vs " << other;
    }
  }
}

// An 8-bit screen (pseudo-colour, a colour table) has no visual to draw
// true-colour pictures in: the program says so rather than showing garbage.
TEST(ViewerOnAnEightBitScreen, RefusesInOneLineSayingWhy) {
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();
  const XvfbServer server({"1280x1024x8", ""});
  const auto log = std::filesystem::temp_directory_path() / ("velmo-8bit-" + std::to_string(getpid()));
  ChildProcess velmo(TestSetup().Program.Argv(),
                     {ProgramEnvironment({"DISPLAY=" + server.Display()}, {"WAYLAND_DISPLAY"}), "", {}, log.string()});
  const auto status = velmo.WaitExit(milliseconds(10000));
  ASSERT_TRUE(status) << "hangs on an 8-bit screen";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeWaitStatus(*status);
  const std::string text = FileText(log);
  EXPECT_TRUE(IsOneVelmoLine(text));
  EXPECT_NE(text.find("8-bit"), std::string::npos) << text;
  std::filesystem::remove(log);
}

TEST(ViewerWithoutDisplay, SaysSoInOneLineAndFails) {
  if (!TestSetup().Program.Native) {
    GTEST_SKIP() << "a Windows program always has its desktop; under Wine the missing X display is "
                    "Wine's to report, before the program runs";
  }
  const auto log = std::filesystem::temp_directory_path() / ("velmo-nodisplay-" + std::to_string(getpid()));
  const testkit::UnusedDisplay unanswered;
  for (const auto& display : std::vector<std::string>{"", unanswered.Name()}) {
    std::vector<std::string> set;
    if (!display.empty()) set.push_back("DISPLAY=" + display);
    ChildProcess velmo(TestSetup().Program.Argv(),
                       {ProgramEnvironment(set, {"DISPLAY", "WAYLAND_DISPLAY"}), "", {}, log.string()});
    const auto status = velmo.WaitExit(milliseconds(5000));
    ASSERT_TRUE(status) << "hangs without a display";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(IsOneVelmoLine(FileText(log)));
  }
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace velmo::testing
