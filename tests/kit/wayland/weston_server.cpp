#include "kit/wayland/weston_server.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "kit/wayland/libdecor_plugins.h"
#include "kit/wayland/pointer_enter.h"

namespace velmo::testkit {
namespace {

constexpr const char* kSocket = "velmo-test-wayland";

}  // namespace

WestonServer::WestonServer(const WestonOptions& options) {
  std::string folder = (std::filesystem::temp_directory_path() / "velmo-weston-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make weston's runtime folder");
  runtime_dir_ = folder;
  // No panel over the windows' title bars, no screen lock after idle time,
  // and a new window shown at once rather than zoomed in over a few hundred
  // milliseconds (which a first-frame figure would count).
  MakeLibdecorPluginFolder(runtime_dir_ + "/libdecor-plugins", "cairo");
  std::ofstream(runtime_dir_ + "/weston.ini")
      << "[core]\nidle-time=0\n[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\n";
  std::vector<std::string> argv{"weston", "--socket=" + std::string(kSocket), "--idle-time=0",
                                "--config=" + runtime_dir_ + "/weston.ini"};
  if (options.XDisplay.empty()) {
    argv.push_back("--backend=headless-backend.so");
  } else {
    // Pixman: the compositor draws on the CPU, with no GL driver needed.
    argv.insert(argv.end(), {"--backend=x11-backend.so", "--use-pixman", "--output-count=1",
                             "--width=" + std::to_string(options.Width),
                             "--height=" + std::to_string(options.Height)});
    if (options.Scale != 1) argv.push_back("--scale=" + std::to_string(options.Scale));
  }
  process_ = std::make_unique<ChildProcess>(
      argv, ChildProcess::Options{options.XDisplay.empty()
                                      ? EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir_},
                                                        {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
                                      : EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir_, "DISPLAY=" + options.XDisplay},
                                                        {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}),
                                  {}, "/dev/null", runtime_dir_ + "/weston.log"});
  const auto socket = std::filesystem::path(runtime_dir_) / kSocket;
  std::unique_ptr<XConnection> x;
  if (!options.XDisplay.empty()) x = std::make_unique<XConnection>(options.XDisplay);
  for (int tries = 0; tries < 1000 && process_->Running(); ++tries) {
    if (x && output_ == 0) {
      const auto windows = x->ViewableWindows(1);
      if (!windows.empty()) output_ = windows.front().Id;
    }
    if (std::filesystem::exists(socket) && (!x || output_ != 0)) {
      if (x) EnterOutputWindow(options.XDisplay, output_, true);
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
  // weston draws no title bars: its clients' libdecor draws cairo's, as the
  // tests expect it, whatever other plugins the release has installed.
  return {"WAYLAND_DISPLAY=" + std::string(kSocket), "XDG_RUNTIME_DIR=" + runtime_dir_,
          "LIBDECOR_PLUGIN_DIR=" + runtime_dir_ + "/libdecor-plugins"};
}

}  // namespace velmo::testkit
