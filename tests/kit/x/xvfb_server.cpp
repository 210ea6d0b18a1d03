#include "kit/x/xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kit/x/x_connection.h"

namespace velmo::testkit {

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

XvfbServer::XvfbServer(const XServerOptions& options) : XvfbServer(options, {}) {}

XvfbServer::XvfbServer(const XServerOptions& options, const std::vector<std::string>& monitors) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Xvfb picks a free display number itself and writes it to the pipe.
  std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                options.Screen, "-nolisten", "tcp", "-noreset"};
  if (options.WithoutSharedMemory) argv.insert(argv.end(), {"-extension", "MIT-SHM"});
  process_ = std::make_unique<ChildProcess>(argv, ChildProcess::Options{{}, {}, {}, "/dev/null"});
  close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  display_ = ":" + number;
  SetMonitors(monitors);
  if (options.WindowManager.empty()) return;

  window_manager_ = std::make_unique<ChildProcess>(
      SplitWords(options.WindowManager),
      ChildProcess::Options{EnvironmentWith({"DISPLAY=" + display_}, {"WAYLAND_DISPLAY"}), {}, "/dev/null",
                            "/dev/null"});
  // Windows opened before the manager has taken over would stay unmanaged;
  // managers say they have by setting this property on the root.
  // Saying so is not yet handling requests: openbox drops a window mapped
  // just after, which then never shows. Windows of our own are mapped until
  // one is shown.
  const XConnection x(display_);
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::seconds(60);
  while (window_manager_->Running() && steady_clock::now() < deadline) {
    if (x.HasProperty(x.Root(), "_NET_SUPPORTING_WM_CHECK") &&
        x.ShowsANewWindow(std::min(deadline, steady_clock::now() + std::chrono::seconds(1)))) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the window manager '" + options.WindowManager + "' did not start");
}

XvfbServer::~XvfbServer() { Kill(); }

void XvfbServer::SetMonitors(const std::vector<std::string>& monitors) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // Xvfb's one output is "screen": the first monitor made of it replaces
    // the monitor RandR makes of the output itself, which would hold them all.
    const std::string output = i == 0 ? "screen" : "none";
    ChildProcess xrandr({"xrandr", "--setmonitor", "monitor" + std::to_string(i), monitors[i], output},
                        ChildProcess::Options{EnvironmentWith({"DISPLAY=" + display_}, {"WAYLAND_DISPLAY"}), {},
                                              "/dev/null", "/dev/null"});
    const auto status = xrandr.WaitExit(std::chrono::seconds(30));
    if (!status || *status != 0) {
      throw std::runtime_error("xrandr could not set the monitor " + monitors[i] +
                               " (is the x11-xserver-utils package installed?)");
    }
  }
}

void XvfbServer::Kill() {
  if (window_manager_) window_manager_->Stop(SIGTERM);
  if (process_) process_->Stop(SIGTERM);
}

}  // namespace velmo::testkit
