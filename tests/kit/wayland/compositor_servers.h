#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/program/child_process.h"
#include "kit/wayland/libdecor_plugins.h"
#include "kit/wayland/nested_compositor.h"

namespace velmo::testkit {

// sway (wlroots: the base of Hyprland, river, labwc, wayfire) nested in an
// X display, drawing on the CPU. sway will not run as root: as root it runs,
// with its clients, as an unprivileged account of the test's own
// (velmo-test, made with useradd if missing).
class SwayServer final : public NestedCompositor {
 public:
  // `width` x `height` logical pixels at `scale`, the output window that
  // many device pixels. Throws std::runtime_error if sway does not come up.
  SwayServer(const std::string& x_display, int width, int height, double scale = 1.0);
  ~SwayServer() override;

  std::string Name() const override { return "sway"; }
  std::vector<std::string> ClientEnvironment() const override;
  pid_t Pid() const override { return process_->Pid(); }
  XWindowId OutputWindow() const override { return output_; }
  std::optional<RunAs> ClientUser() const override { return user_; }
  std::string ClientFolder() const override { return runtime_dir_; }
  // sway's own `kill` command, as its key binding gives it.
  bool CloseFocusedWindow() const override;
  // Runs a sway command (`output X11-1 scale 2`, `create_output`) as
  // swaymsg does; true if sway carried it out.
  bool Command(const std::string& command) const;
  // What sway says of its windows (`swaymsg -t get_tree`), as JSON without
  // line breaks, indents or spaces after keys; empty if it cannot be asked.
  std::string Tree() const;

 private:
  std::optional<RunAs> user_;
  std::string runtime_dir_;
  std::string socket_;
  std::string Ipc() const;
  std::unique_ptr<ChildProcess> process_;
  XWindowId output_ = 0;
};

// A nested compositor run in a session bus of its own (dbus-run-session),
// as a desktop session runs it; stopped with its bus when this goes.
class SessionBusCompositor : public NestedCompositor {
 public:
  ~SessionBusCompositor() override;

  std::vector<std::string> ClientEnvironment() const override;
  // The compositor's own process, beneath dbus-run-session.
  pid_t Pid() const override { return compositor_pid_; }
  XWindowId OutputWindow() const override { return output_; }

 protected:
  // A runtime folder named after `prefix`, for a compositor listening on `socket`.
  SessionBusCompositor(const std::string& prefix, std::string socket);
  // Runs `command` (the compositor and its arguments) in a session bus of
  // its own; throws std::runtime_error if it does not come up on `x_display`.
  void Start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             const std::string& x_display, const std::string& what);
  const std::string& RuntimeDir() const { return runtime_dir_; }

 private:
  std::string runtime_dir_;
  std::string socket_;
  std::unique_ptr<ChildProcess> process_;  // dbus-run-session
  pid_t compositor_pid_ = 0;
  XWindowId output_ = 0;
};

// GNOME's mutter as a nested Wayland compositor (no X11 clients). mutter
// draws no title bars: its clients' libdecor loads `plugin` alone (a
// folder of its own holding only that one, LIBDECOR_PLUGIN_DIR), not
// whichever it would pick of those installed.
class MutterServer final : public SessionBusCompositor {
 public:
  // Throws std::runtime_error if mutter does not come up. Without
  // `animations` a window shows whole at once, not grown into place (its
  // map animation takes 250 ms, longer than a first frame stays).
  MutterServer(const std::string& x_display, int width, int height, const std::string& plugin = LibdecorPluginName(),
               bool animations = true);

  std::string Name() const override { return "mutter"; }
  std::vector<std::string> ClientEnvironment() const override;

 private:
  std::string plugin_folder_;
};

// KDE's KWin as a nested Wayland compositor, its output at a fractional
// scale if asked (it offers wp_fractional_scale_v1, as sway does from 1.8).
// Its program carries a file capability that keeps it from starting in a
// container: a plain copy of it runs.
class KWinServer final : public SessionBusCompositor {
 public:
  // `width` x `height` logical pixels at `scale`, the output window that
  // many device pixels. Throws std::runtime_error if KWin does not come up.
  KWinServer(const std::string& x_display, int width, int height, double scale);

  std::string Name() const override { return "kwin"; }
};

// An installed Debian package's version: {major, minor}; {0, 0} if not installed.
std::pair<int, int> PackageVersion(const std::string& package);

// A nested compositor by name: "weston", "sway", "mutter" or "kwin" (at scale
// 1). Throws std::invalid_argument for any other name.
std::unique_ptr<NestedCompositor> StartCompositor(const std::string& name, const std::string& x_display,
                                                  int width, int height);

}  // namespace velmo::testkit
