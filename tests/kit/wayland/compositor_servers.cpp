#include "kit/wayland/compositor_servers.h"

#include <pwd.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "kit/program/proc_stats.h"
#include "kit/wayland/libdecor_plugins.h"
#include "kit/wayland/pointer_enter.h"
#include "kit/wayland/weston_server.h"

namespace velmo::testkit {

std::string NestedCompositor::ProgramForClients(const std::string& program) const {
  const auto user = ClientUser();
  if (!user) return program;
  const auto copy = std::filesystem::path(ClientFolder()) / std::filesystem::path(program).filename();
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(program, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    if (chown(copy.c_str(), user->Uid, user->Gid) != 0) throw std::runtime_error("cannot hand the program to its user");
  }
  return copy.string();
}
namespace {

constexpr const char* kSwayUser = "velmo-test";

std::string MakeRuntimeDir(const std::string& prefix) {
  std::string folder = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make a compositor's runtime folder");
  return folder;
}

// The account sway and its clients run as when we are root; made once.
RunAs SwayUser() {
  if (const passwd* entry = getpwnam(kSwayUser)) return {entry->pw_uid, entry->pw_gid};
  ChildProcess useradd({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", kSwayUser},
                       {EnvironmentWith({"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}), {}, "/dev/null", "/dev/null"});
  useradd.WaitExit(std::chrono::milliseconds(30000));
  const passwd* entry = getpwnam(kSwayUser);
  if (entry == nullptr) throw std::runtime_error(std::string("cannot make the user ") + kSwayUser + " to run sway as");
  return {entry->pw_uid, entry->pw_gid};
}

// Waits until the compositor's socket (the first one matching `socket`, a
// prefix) is in `folder` and its output window is on the X display; the
// socket's name.
std::string WaitForCompositor(ChildProcess& process, const std::string& folder, const std::string& socket,
                              const std::string& x_display, XWindowId& output, const std::string& what) {
  XConnection x(x_display);
  for (int tries = 0; tries < 3000 && process.Running(); ++tries) {
    if (output == 0) {
      const auto windows = x.ViewableWindows(1);
      if (!windows.empty()) output = windows.front().Id;
    }
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(socket) && !name.ends_with(".lock") && entry.is_socket()) found = name;
    }
    if (!found.empty() && output != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error(what + " did not start (is its package installed?); its log: " + folder + "/log");
}

// sway's runtime folder, handed to the account it runs as when that is not ours.
std::string SwayRuntimeDir(const std::optional<RunAs>& user) {
  std::string folder = MakeRuntimeDir("velmo-sway");
  if (user && chown(folder.c_str(), user->Uid, user->Gid) != 0) {
    throw std::runtime_error("cannot hand sway's runtime folder to " + std::string(kSwayUser));
  }
  return folder;
}

// No bar, no XWayland; the output as large as asked.
// The output `width` x `height` device pixels at `scale` (logical pixels:
// that divided by the scale).
void WriteSwayConfig(const std::string& runtime_dir, int width, int height, double scale) {
  std::ofstream config(runtime_dir + "/config");
  config << "xwayland disable\n"
         << "output * resolution " << width << "x" << height << "\n";
  if (scale != 1.0) config << "output * scale " << scale << "\n";
}

// sway on the X backend, drawing on the CPU, in one X window.
std::vector<std::string> SwayEnvironment(const std::string& runtime_dir, const std::string& x_display) {
  return EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir, "HOME=" + runtime_dir, "DISPLAY=" + x_display,
                          "WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "WLR_X11_OUTPUTS=1"},
                         {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "I3SOCK"});
}

constexpr const char* kMutterSocket = "velmo-test-mutter";

// mutter's settings and caches go into the private folder too; its output as
// large as asked.
std::vector<std::string> MutterEnvironment(const std::string& runtime_dir, const std::string& x_display, int width,
                                           int height) {
  return EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir, "HOME=" + runtime_dir, "DISPLAY=" + x_display,
                          "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height)},
                         {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS"});
}

}  // namespace

SwayServer::SwayServer(const std::string& x_display, int width, int height, double scale)
    : user_(geteuid() == 0 ? std::optional<RunAs>(SwayUser()) : std::nullopt),
      runtime_dir_(SwayRuntimeDir(user_)) {
  WriteSwayConfig(runtime_dir_, static_cast<int>(width * scale), static_cast<int>(height * scale), scale);
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"sway", "--config", runtime_dir_ + "/config"},
      ChildProcess::Options{SwayEnvironment(runtime_dir_, x_display), runtime_dir_, "/dev/null",
                            runtime_dir_ + "/log", false, user_});
  socket_ = WaitForCompositor(*process_, runtime_dir_, "wayland-", x_display, output_, "sway");
  EnterOutputWindow(x_display, output_, false);
}

SwayServer::~SwayServer() {
  // Asked first, so that it puts its X window away; then told.
  kill(process_->Pid(), SIGTERM);
  if (process_->WaitExit(std::chrono::milliseconds(5000)) == std::nullopt) process_->Stop(SIGKILL);
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

std::vector<std::string> SwayServer::ClientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
}

std::string SwayServer::Ipc() const {
  for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_)) {
    if (entry.path().filename().string().starts_with("sway-ipc.")) return entry.path().string();
  }
  return {};
}

bool SwayServer::CloseFocusedWindow() const { return Command("kill"); }

bool SwayServer::Command(const std::string& command) const {
  const std::string ipc = Ipc();
  if (ipc.empty()) return false;
  ChildProcess swaymsg({"swaymsg", "--socket", ipc, command},
                       {EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir_}), runtime_dir_, "/dev/null", "/dev/null",
                        false, user_});
  const auto status = swaymsg.WaitExit(std::chrono::milliseconds(10000));
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::string SwayServer::Tree() const {
  const std::string ipc = Ipc();
  if (ipc.empty()) return {};
  const std::string out = runtime_dir_ + "/tree.json";
  {
    ChildProcess swaymsg({"swaymsg", "--socket", ipc, "--raw", "-t", "get_tree"},
                         {EnvironmentWith({"XDG_RUNTIME_DIR=" + runtime_dir_}), runtime_dir_, out, "/dev/null",
                          false, user_});
    swaymsg.WaitExit(std::chrono::milliseconds(10000));
  }
  // Compact: each line without its indent, no space after a key.
  std::ifstream file(out);
  std::string line, text;
  while (std::getline(file, line)) text += line.substr(std::min(line.find_first_not_of(' '), line.size()));
  for (std::size_t at = 0; (at = text.find("\": ", at)) != std::string::npos;) text.erase(at + 2, 1);
  return text;
}

SessionBusCompositor::SessionBusCompositor(const std::string& prefix, std::string socket)
    : runtime_dir_(MakeRuntimeDir(prefix)), socket_(std::move(socket)) {}

void SessionBusCompositor::Start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                                 const std::string& x_display, const std::string& what) {
  std::vector<std::string> in_session{"dbus-run-session", "--"};
  in_session.insert(in_session.end(), command.begin(), command.end());
  process_ = std::make_unique<ChildProcess>(
      in_session, ChildProcess::Options{environment, runtime_dir_, "/dev/null", runtime_dir_ + "/log"});
  WaitForCompositor(*process_, runtime_dir_, socket_, x_display, output_, what);
  EnterOutputWindow(x_display, output_, false);
  compositor_pid_ = process_->Pid();
  for (const pid_t child : Children(process_->Pid())) compositor_pid_ = child;
}

SessionBusCompositor::~SessionBusCompositor() {
  // dbus-run-session ends its bus once the compositor, its child, has ended.
  if (process_) {
    for (const pid_t child : Children(process_->Pid())) kill(child, SIGTERM);
    if (process_->WaitExit(std::chrono::milliseconds(5000)) == std::nullopt) process_->Stop(SIGKILL);
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

std::vector<std::string> SessionBusCompositor::ClientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
}

MutterServer::MutterServer(const std::string& x_display, int width, int height, const std::string& plugin,
                           bool animations)
    : SessionBusCompositor("velmo-mutter", kMutterSocket), plugin_folder_(RuntimeDir() + "/libdecor-plugins") {
  MakeLibdecorPluginFolder(plugin_folder_, plugin);
  auto environment = MutterEnvironment(RuntimeDir(), x_display, width, height);
  if (!animations) environment.push_back("MUTTER_DEBUG_DISABLE_ANIMATIONS=1");
  Start({"mutter", "--wayland", "--nested", "--no-x11", std::string("--wayland-display=") + kMutterSocket},
        environment, x_display, "mutter");
}

std::vector<std::string> MutterServer::ClientEnvironment() const {
  std::vector<std::string> env = SessionBusCompositor::ClientEnvironment();
  env.push_back("LIBDECOR_PLUGIN_DIR=" + plugin_folder_);
  return env;
}

constexpr const char* kKWinProgram = "/usr/bin/kwin_wayland";
constexpr const char* kKWinSocket = "velmo-test-kwin";

std::pair<int, int> PackageVersion(const std::string& package) {
  // "EPOCH:MAJOR.MINOR...": asked of dpkg, since a program may not start
  // outside a copy (KWin's file capability).
  const std::string command = "dpkg-query -W -f='${Version}' " + package + " 2>/dev/null";
  FILE* query = popen(command.c_str(), "r");
  if (query == nullptr) return {0, 0};
  char text[64] = {};
  const std::size_t length = std::fread(text, 1, sizeof text - 1, query);
  pclose(query);
  std::string version(text, length);
  if (const auto colon = version.find(':'); colon != std::string::npos) version.erase(0, colon + 1);
  const auto dot = version.find('.');
  return {std::atoi(version.c_str()), dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1)};
}

KWinServer::KWinServer(const std::string& x_display, int width, int height, double scale)
    : SessionBusCompositor("velmo-kwin", kKWinSocket) {
  const std::string program = RuntimeDir() + "/kwin_wayland";
  std::filesystem::copy_file(kKWinProgram, program);
  std::ostringstream scale_text;
  scale_text << scale;
  Start({program, "--x11-display", x_display, "--width", std::to_string(width), "--height", std::to_string(height),
         "--scale", scale_text.str(), "--socket", kKWinSocket, "--no-lockscreen"},
        // No permission checks: the tests' touches come through its fake
        // input, which would otherwise ask the person first.
        EnvironmentWith({"XDG_RUNTIME_DIR=" + RuntimeDir(), "HOME=" + RuntimeDir(), "DISPLAY=" + x_display,
                         "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"},
                        {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS"}),
        x_display, "kwin_wayland");
}

std::unique_ptr<NestedCompositor> StartCompositor(const std::string& name, const std::string& x_display, int width,
                                                  int height) {
  if (name == "sway") return std::make_unique<SwayServer>(x_display, width, height);
  if (name == "mutter") return std::make_unique<MutterServer>(x_display, width, height);
  if (name == "kwin") return std::make_unique<KWinServer>(x_display, width, height, 1.0);
  if (name == "weston") return std::make_unique<WestonServer>(WestonOptions{x_display, width, height});
  // A misspelt name must not run, and pass, another compositor's suite.
  throw std::invalid_argument("no compositor named \"" + name + "\" (weston, sway, mutter, kwin)");
}

}  // namespace velmo::testkit
