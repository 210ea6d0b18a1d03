// A desktop that asks for a scale on X (Xft.dpi of 192 or more in the root
// window's X resources, or GDK_SCALE) gets the window at that many times its
// size, each picture pixel and the sunken edge drawn as exact blocks, and
// the pointer read back in picture pixels.

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "playback/playback_state.h"
#include "pace_log_file.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

constexpr milliseconds kLong(10000);

struct DesktopCase {
  const char* what;
  std::string resources;         // the root window's RESOURCE_MANAGER; empty: none
  std::vector<std::string> env;  // added to the program's environment
  int scale;                     // the scale the window must take
};

// The window read back at `scale`: whether every block is one colour, and
// the picture taken one pixel a block.
struct ScaledShot {
  bool exact_blocks = true;
  Picture picture;  // the drawing area at the window's own size
  std::uint32_t corner = 0;  // the outer edge's top-left pixel
};

std::optional<ScaledShot> ReadScaled(XClient& x, XWindowId window, int scale, bool check_blocks) {
  const auto shot = x.Grab(window, {0, 0, ClientWidth * scale, ClientHeight * scale});
  if (!shot) return std::nullopt;
  ScaledShot out;
  for (int y = 0; y < ClientHeight && out.exact_blocks && check_blocks; ++y) {
    for (int x0 = 0; x0 < ClientWidth; ++x0) {
      const std::uint32_t first = shot->At(x0 * scale, y * scale);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) out.exact_blocks &= shot->At(x0 * scale + dx, y * scale + dy) == first;
      }
    }
  }
  out.picture.Width = VisibleWidth;
  out.picture.Height = VisibleHeight;
  for (int y = 0; y < VisibleHeight; ++y) {
    for (int x0 = 0; x0 < VisibleWidth; ++x0) {
      out.picture.Pixels.push_back(shot->At((SurfaceBorder + x0) * scale, (SurfaceBorder + y) * scale));
    }
  }
  out.corner = shot->At(0, 0);
  return out;
}

void PrintTo(const DesktopCase& desktop, std::ostream* out) { *out << desktop.what; }

// The frames of a window at `scale`, read back at the window's own size.
struct ScaledFrames {
  XClient& x;
  XWindowId window;
  int scale;
  const FrameMatcher& matcher;

  // The frame on screen, taken at the window's own size (one pixel a
  // block); with `exact`, only once every block is one colour.
  std::optional<int> Now(bool exact) const {
    const auto shot = ReadScaled(x, window, scale, exact);
    if (!shot || !shot->exact_blocks) return std::nullopt;
    return matcher.Match(shot->picture);
  }

  bool WaitFor(int frame) const {
    const auto deadline = std::chrono::steady_clock::now() + kLong;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Now(false) == frame) return true;
      // A short rest: the program shares the machine's cores with this loop.
      std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
  }

  // Paused, a frame stays: the program says where its loop came to rest
  // (the pace log's last "r" line after its first `after` lines; a loop at
  // rest says so again now and then, on the same frame), and once that
  // frame is on screen every block of it must come to be exact.
  // With `expected`, only a rest on that frame counts: the rest that came
  // before may still be logged after `after` lines were counted.
  std::optional<int> RestedExact(const PaceLogFile& log, std::size_t after,
                                 std::optional<int> expected = std::nullopt) const {
    const auto deadline = std::chrono::steady_clock::now() + kLong;
    std::optional<int> rested;
    while (!rested && std::chrono::steady_clock::now() < deadline) {
      const auto lines = log.Read();
      for (std::size_t i = after; i < lines.size(); ++i) {
        if (lines[i].What == 'r' && (!expected || lines[i].Slot == *expected)) rested = lines[i].Slot;
      }
      // A short rest: the program shares the machine's cores with this loop.
      if (!rested) std::this_thread::sleep_for(milliseconds(2));
    }
    if (!rested || !WaitFor(*rested)) return std::nullopt;
    // Read as the screen takes the picture, a block may still straddle the
    // one before and this one: exact once it has taken it whole.
    while (std::chrono::steady_clock::now() < deadline) {
      if (Now(true) == rested) return rested;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return std::nullopt;
  }
};

class HighDensityTest : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(HighDensityTest, OpensScaledDrawsExactBlocksAndStillSteers) {
  const DesktopCase& desktop = GetParam();
  if (!TestSetup().Program.Native) {
    GTEST_SKIP() << "X resources and GDK_SCALE are for the X program; a Windows program takes its monitor's DPI";
  }
  // Room for the window at twice its size.
  XvfbServer server({"2560x1600x24", ""});
  XClient x(server.Display());
  if (!desktop.resources.empty()) {
    x.Connection().SetStringProperty(x.Connection().Root(), "RESOURCE_MANAGER", desktop.resources);
  }
  const FrameMatcher matcher = WindowFrameMatcher();
  const PaceLogFile log;
  VelmoSession::Options options;
  options.env = desktop.env;
  options.env.push_back(log.Variable());
  VelmoSession velmo(server.Display(), x, matcher, options);
  const int n = desktop.scale;
  const Rect inside = x.Geometry(velmo.Window());
  EXPECT_EQ(inside.Width, ClientWidth * n) << desktop.what;
  EXPECT_EQ(inside.Height, ClientHeight * n) << desktop.what;

  const ScaledFrames frames{x, velmo.Window(), n, matcher};
  ASSERT_TRUE(frames.WaitFor(1)) << desktop.what << ": frame 1 at scale " << n;
  const auto shot = ReadScaled(x, velmo.Window(), n, false);
  ASSERT_TRUE(shot);
  const auto edge = static_cast<std::uint32_t>(SunkenEdge[0].Grey);
  EXPECT_EQ(shot->corner & 0xFFFFFF, edge << 16 | edge << 8 | edge) << "the sunken edge";

  // Steered as at the window's own size: the pointer at the bottom-right
  // block sets the pace there, '/' pauses, every block of the frame it
  // pauses on exact, and a click (at twice the size, beyond the window's
  // own size) enters scrub mode, where a move down steps one frame.
  const int right = (SurfaceBorder + VisibleWidth - 1) * n, bottom = (ClientHeight - 1) * n;
  x.MovePointer(velmo.Window(), right, bottom);
  const std::size_t before_pause = log.Read().size();
  x.PressKey("slash");
  const auto paused = frames.RestedExact(log, before_pause);
  ASSERT_TRUE(paused) << desktop.what << ": '/' pauses on a frame drawn in exact blocks";
  const int p = *paused;
  x.MovePointer(velmo.Window(), 750 * n, 600 * n);
  x.Click();
  x.MovePointer(velmo.Window(), 750 * n, 650 * n);
  EXPECT_TRUE(frames.WaitFor((p + 1) % FrameCount)) << desktop.what << ": a move down in scrub mode steps";
  // Typed keys steer: '.' in scrub mode steps too.
  const std::size_t before_step = log.Read().size();
  x.Type('.');
  EXPECT_TRUE(frames.WaitFor((p + 2) % FrameCount)) << desktop.what << ": '.' steps";
  EXPECT_EQ(frames.RestedExact(log, before_step, (p + 2) % FrameCount), (p + 2) % FrameCount)
      << desktop.what << ": in exact blocks";
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, HighDensityTest,
    ::testing::Values(DesktopCase{"Xft.dpi 192", "Xft.antialias:\t1\nXft.dpi:\t192\nXcursor.size:\t48\n", {}, 2},
                      DesktopCase{"GDK_SCALE=2", "", {"GDK_SCALE=2"}, 2},
                      DesktopCase{"GDK_SCALE=1 over Xft.dpi 192", "Xft.dpi: 192\n", {"GDK_SCALE=1"}, 1},
                      DesktopCase{"Xft.dpi 144", "Xft.dpi: 144\n", {}, 1}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace velmo::testing
