#include "kit/x/xorg_dummy_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmo::testkit {
namespace {

// Debian's server itself: /usr/bin/Xorg may hand over to the set-uid
// wrapper, which takes config files from the system's folders alone.
constexpr const char* kXorg = "/usr/lib/xorg/Xorg";
constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// Room for 1920 x 1200 at 32 bits a pixel; 1280 x 1024 to start with, of
// the modes the driver offers, in its VESA timing. No input devices but
// XTest's: the server would otherwise take the machine's keyboard and mouse.
constexpr const char* kConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
  Option "DontZap" "true"
EndSection

Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 16384
EndSection

Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
EndSection

Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 1920 1200
    Modes "1280x1024"
  EndSubSection
EndSection
)";

// Why the server gave up, from its error output: the line after "Fatal
// server error:", without the time stamp and "(EE)"; empty if none.
std::string FatalError(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("Fatal server error:") == std::string::npos) continue;
    if (!std::getline(in, line)) break;
    // "[ 12.3] (EE) reason", or "(EE) reason(EE) " where it goes to the terminal.
    const auto start = line.find("(EE) ");
    if (start != std::string::npos) line.erase(0, start + 5);
    const auto end = line.find("(EE)");
    if (end != std::string::npos) line.erase(end);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  return {};
}

}  // namespace

XorgDummyServer::XorgDummyServer() {
  if (access(kXorg, X_OK) != 0) throw XorgUnavailable("Xorg is not installed (xserver-xorg-core)");
  if (access(kDummyDriver, R_OK) != 0) {
    throw XorgUnavailable("Xorg's dummy video driver is not installed (xserver-xorg-video-dummy)");
  }
  folder_ = (std::filesystem::temp_directory_path() / "velmo-xorg-XXXXXX").string();
  if (mkdtemp(folder_.data()) == nullptr) throw std::runtime_error("cannot make Xorg's folder");
  const std::string config = folder_ + "/xorg.conf";
  std::ofstream(config) << kConfig;
  // Its own (empty) folder of config snippets instead of the machine's.
  std::filesystem::create_directory(folder_ + "/xorg.conf.d");
  const std::string errors = folder_ + "/errors";

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Like Xvfb, it picks a free display number itself and writes it to the
  // pipe once it answers. It shares the console it finds, never switches
  // it nor takes it as its own terminal: the machine's screen stays as it is,
  // and a container without consoles serves as well as one with.
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kXorg, "-displayfd", std::to_string(fds[1]), "-config", config, "-configdir",
                               folder_ + "/xorg.conf.d", "-logfile", folder_ + "/log", "-noreset", "-nolisten",
                               "tcp", "-novtswitch", "-sharevts", "-keeptty"},
      ChildProcess::Options{{}, {}, "/dev/null", errors});
  close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd pfd{fds[0], POLLIN, 0};
  char c = 0;
  for (;;) {
    using std::chrono::duration_cast, std::chrono::milliseconds;
    const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) {
    display_ = ":" + number;
    return;
  }
  // Ended without answering: the environment's doing (no console, not
  // root), said in its words. Still running: a fault of its own.
  if (const auto status = process_->WaitExit(std::chrono::milliseconds(5000))) {
    std::string reason = FatalError(errors);
    if (reason.empty()) reason = DescribeWaitStatus(*status);
    // With the driver there, a screen it does not make is the config's fault.
    if (reason == "no screens found") {
      throw std::runtime_error("Xorg made no screen of its dummy driver (its log: " + folder_ + "/log)");
    }
    std::filesystem::remove_all(folder_);
    throw XorgUnavailable("Xorg cannot start here: " + reason);
  }
  throw std::runtime_error("Xorg did not answer within 60 s (its log: " + folder_ + "/log)");
}

XorgDummyServer::~XorgDummyServer() {
  if (process_) process_->Stop(SIGTERM);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace velmo::testkit
