#include "kit/weston_server.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "kit/x_client.h"

namespace velmo::testkit {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* kSocket = "velmo-test-wayland";

bool Inside(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

// The screen's bottom-right pixel, where the output window is not (a screen
// larger than the output), else its top-left one.
std::pair<int, int> SpotOff(const Rect& screen, const Rect& output) {
  if (!Inside(output, screen.width - 1, screen.height - 1)) return {screen.width - 1, screen.height - 1};
  return {0, 0};
}

// Reads `area` of the root window until two reads 50 ms apart agree (at
// most about a second); false when it never settles.
bool SteadyRead(XClient& x, const Rect& area, Picture& out) {
  Picture before;
  if (!x.Grab(x.Connection().Root(), area, before)) return false;
  for (int tries = 0; tries < 20; ++tries) {
    std::this_thread::sleep_for(milliseconds(50));
    if (!x.Grab(x.Connection().Root(), area, out)) return false;
    if (out.pixels == before.pixels) return true;
    std::swap(before, out);
  }
  return false;
}

// weston's X11 backend follows the X pointer only once it has had an Enter
// on its output window; one that maps its window under the pointer may
// never get it. So the pointer goes off the output and in again, and its
// cursor must then show up where the pointer went, in as many tries as it
// takes; throws if it never does.
void MakeFollowThePointer(const std::string& display, XWindow output_window) {
  XClient x(display);
  const Rect screen = x.Connection().Screen();
  const Rect output = x.Geometry(output_window);
  const auto [off_x, off_y] = SpotOff(screen, output);
  // Where the cursor is looked for: a patch of the desktop near the
  // output's top-left corner, which no window covers yet.
  const int probe_x = output.x + 40, probe_y = output.y + 40;
  const Rect patch{probe_x - 8, probe_y - 8, 48, 48};
  for (int tries = 0; tries < 5; ++tries) {
    x.MovePointerOnScreen(off_x, off_y);
    Picture without_cursor;
    if (!SteadyRead(x, patch, without_cursor)) continue;
    x.MovePointerOnScreen(probe_x, probe_y);
    const auto give_up = steady_clock::now() + milliseconds(1500);
    Picture now;
    while (steady_clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(20));
      if (x.Grab(x.Connection().Root(), patch, now) && now.pixels != without_cursor.pixels) return;
    }
  }
  throw std::runtime_error("weston's cursor does not follow the X pointer into its output window");
}

}  // namespace

WestonServer::WestonServer(const WestonOptions& options) {
  std::string folder = (std::filesystem::temp_directory_path() / "velmo-weston-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make weston's runtime folder");
  runtime_dir_ = folder;
  // No panel over the windows' title bars, no screen lock after idle time,
  // and a new window shown at once rather than zoomed in over a few hundred
  // milliseconds (which a first-frame figure would count).
  std::ofstream(runtime_dir_ + "/weston.ini")
      << "[core]\nidle-time=0\n[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\n";
  std::vector<std::string> argv{"weston", "--socket=" + std::string(kSocket), "--idle-time=0",
                                "--config=" + runtime_dir_ + "/weston.ini"};
  if (options.x_display.empty()) {
    argv.push_back("--backend=headless-backend.so");
  } else {
    // Pixman: the compositor draws on the CPU, with no GL driver needed.
    argv.insert(argv.end(), {"--backend=x11-backend.so", "--use-pixman", "--output-count=1",
                             "--width=" + std::to_string(options.width),
                             "--height=" + std::to_string(options.height)});
    if (options.scale != 1) argv.push_back("--scale=" + std::to_string(options.scale));
  }
  process_ = std::make_unique<ChildProcess>(
      argv, ChildProcess::Options{options.x_display.empty()
                                      ? EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir_},
                                                        {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
                                      : EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir_, "DISPLAY=" + options.x_display},
                                                        {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}),
                                  {}, "/dev/null", runtime_dir_ + "/weston.log"});
  const auto socket = std::filesystem::path(runtime_dir_) / kSocket;
  std::unique_ptr<XConnection> x;
  if (!options.x_display.empty()) x = std::make_unique<XConnection>(options.x_display);
  for (int tries = 0; tries < 1000 && process_->Running(); ++tries) {
    if (x && output_ == 0) {
      const auto windows = x->ViewableWindows(1);
      if (!windows.empty()) output_ = windows.front().id;
    }
    if (std::filesystem::exists(socket) && (!x || output_ != 0)) {
      if (x) MakeFollowThePointer(options.x_display, output_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("weston did not start (is the weston package installed?); its log: " + runtime_dir_ +
                           "/weston.log");
}

WestonServer::~WestonServer() {
  process_->Stop(SIGTERM);
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

std::vector<std::string> WestonServer::ClientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + std::string(kSocket), "XDG_RUNTIME_DIR=" + runtime_dir_};
}

}  // namespace velmo::testkit
