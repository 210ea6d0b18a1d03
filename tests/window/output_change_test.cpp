// Screens that change under the running program, as a person's do: an
// output's scale set anew (a laptop docked, a setting changed), a monitor
// plugged in and one taken away. On sway nested in Xvfb, where each output
// is an X window of its own, changed by swaymsg.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/wayland/compositor_servers.h"
#include "window_rules/picture_scale.h"
#include "sharp_picture.h"
#include "velmo_session.h"

namespace velmo::testing {
namespace {

constexpr milliseconds kLong(10000);

// Skips the test where sway is missing.
#define VELMO_SKIP_UNLESS_SWAY()                                                  \
  VELMO_SKIP_UNLESS_NATIVE_PROGRAM();                                             \
  if (testkit::PackageVersion("sway").first == 0) GTEST_SKIP() << "sway is not installed"

// The scales one output goes through while the program runs, the first
// the one it starts at: up and down by whole steps. sway scales a buffer at
// another scale than its output's with a filter: a window still drawn at
// scale 1 on an output at 2 shows soft. (One drawn at 2 on an output at 1
// comes out exact, each block halved into its one colour.)
constexpr int kScales[] = {1, 2, 1};

TEST(WaylandOutputScaleChange, StaysSharpAsItsOutputsScaleChanges) {
  VELMO_SKIP_UNLESS_SWAY();
  XvfbServer server({"2560x2048x24", ""});
  testkit::SwayServer sway(server.Display(), 2400 / kScales[0], 1920 / kScales[0], kScales[0]);
  XClient x(server.Display());
  // The pointer at the output's far corner, off the window at every scale.
  const Rect output = x.Geometry(sway.OutputWindow());
  x.MovePointer(sway.OutputWindow(), output.Width - 1, output.Height - 1);
  ASSERT_TRUE(sway.Command("output * scale_filter linear"));
  // Its protocol log says which scale it draws at: sway's renderer here
  // (pixman) scales a buffer of another scale by nearest pixels, exact
  // either way on this screen, where a GPU's would blur it.
  const std::string log = (std::filesystem::temp_directory_path() / ("velmo-scales-" + std::to_string(getpid()))).string();
  std::vector<std::string> env = sway.ClientEnvironment();
  env.push_back("WAYLAND_DEBUG=1");
  ChildProcess velmo(ProgramArgvFor(sway),
                     {ProgramEnvironment(env, {"DISPLAY"}), "", {}, log, false, sway.ClientUser()});
  // The buffer scale it last set.
  const auto drawn_at = [&] {
    const std::string text = FileText(log);
    const auto at = text.rfind(".set_buffer_scale(");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(".set_buffer_scale("));
  };
  for (std::size_t i = 0; i < std::size(kScales); ++i) {
    const int scale = kScales[i];
    const std::string when = "at scale " + std::to_string(scale) + (i == 0 ? " from the start" : " set while it ran");
    if (i > 0) {
      ASSERT_TRUE(sway.Command("output * scale " + std::to_string(scale))) << when;
      // sway keeps a floating window where it was in logical pixels: at
      // twice the scale that may be off the output.
      ASSERT_TRUE(sway.Command("[app_id=\"org.velmo.Velmo\"] move position center")) << when;
    }
    const NearestGrid grid(ClientWidth, ClientHeight, scale * ScaleDenominator);
    const SharpReading reading =
        ReadSharpPicture(x, sway.OutputWindow(), grid, std::chrono::steady_clock::now() + 3 * kLong);
    ASSERT_TRUE(reading.frame) << "no frame whole on the output " << when;
    EXPECT_EQ(reading.soft, 0) << "device pixels unlike the picture pixel they show " << when << ", of "
                               << reading.device_pixels;
    EXPECT_EQ(reading.changed, 0) << "picture pixels unlike frame " << *reading.frame << "'s " << when;
    EXPECT_EQ(drawn_at(), scale) << "drawn at another scale " << when;
    if (i == 0) {
      // Paused from here on: a still picture is read whole at once, where
      // one changing each second may never be on a busy machine, whose
      // reads of the whole output take a good part of that second. A
      // paused window must show itself anew at each scale all the same.
      x.Focus(sway.OutputWindow());
      x.PressKey("slash");
    }
  }
  EXPECT_TRUE(velmo.Running()) << "it ended as its output's scale changed";
  velmo.Stop(SIGTERM);
  std::filesystem::remove(log);
}

// sway with the program playing in its first output (X11-1, 1280 x 960),
// and room on the X screen for a second output beside it.
class WaylandOutputsComeAndGo : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMO_SKIP_UNLESS_SWAY();
    server_ = std::make_unique<XvfbServer>(testkit::XServerOptions{"2600x1024x24", ""});
    sway_ = std::make_unique<testkit::SwayServer>(server_->Display(), 1280, 960);
    x_ = std::make_unique<XClient>(server_->Display());
    const Rect first = x_->Geometry(sway_->OutputWindow());
    x_->MovePointer(sway_->OutputWindow(), first.Width - 1, first.Height - 1);
    VelmoOptions options;
    options.compositor = sway_.get();
    velmo_ = std::make_unique<VelmoSession>(server_->Display(), *x_, matcher_, std::move(options));
    ASSERT_NO_FATAL_FAILURE(ExpectPlaysAndSteers(*velmo_, *x_, sway_->OutputWindow(), "at the start"));
  }
  void TearDown() override {
    velmo_.reset();
    x_.reset();
    sway_.reset();
    server_.reset();
  }

  // A second output (X11-2), its X window moved beside the first's.
  XWindowId AddOutput() {
    if (!sway_->Command("create_output")) return 0;
    XWindowId added = 0;
    const auto give_up = std::chrono::steady_clock::now() + kLong;
    while (added == 0 && std::chrono::steady_clock::now() < give_up) {
      for (const auto& window : x_->Connection().ViewableWindows(1)) {
        if (window.Id != sway_->OutputWindow()) added = window.Id;
      }
      if (added == 0) std::this_thread::sleep_for(milliseconds(20));
    }
    if (added != 0) x_->Move(added, x_->Geometry(sway_->OutputWindow()).Width + 20, 0);
    return added;
  }

  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<testkit::SwayServer> sway_;
  std::unique_ptr<XClient> x_;
  const FrameMatcher matcher_ = WindowFrameMatcher();
  std::unique_ptr<VelmoSession> velmo_;
};

TEST_F(WaylandOutputsComeAndGo, PlaysOnAndKeepsItsKeysWhenAnOutputIsAdded) {
  ASSERT_NE(AddOutput(), XWindowId{0}) << "sway made no second output";
  ExpectPlaysAndSteers(*velmo_, *x_, sway_->OutputWindow(), "once an output was added");
}

TEST_F(WaylandOutputsComeAndGo, MovesToTheOutputThatRemainsWhenItsOwnGoes) {
  const XWindowId added = AddOutput();
  ASSERT_NE(added, XWindowId{0}) << "sway made no second output";
  // The output it is on goes: sway moves the window to the one that remains.
  if (!sway_->Command("output X11-1 unplug")) {
    // sway 1.7 (Debian 12) has no `unplug`, its X backend cannot disable an
    // output (`output X11-1 disable` fails to commit), and closing the
    // output's X window leaves the output.
    // sway's focus follows the pointer back to the window, where Escape ends it.
    velmo_->MovePointer(SurfaceBorder, SurfaceBorder);
    GTEST_SKIP() << "an output taken away: not on this release: sway "
                 << testkit::PackageVersion("sway").first << "." << testkit::PackageVersion("sway").second
                 << " cannot take an output of its X backend away";
  }
  ASSERT_NO_THROW(velmo_->FindWindowInOutput(added)) << "not shown on the output that remained: " << sway_->Tree();
  ExpectPlaysAndSteers(*velmo_, *x_, added, "once the output it was on went away");
}

}  // namespace
}  // namespace velmo::testing
