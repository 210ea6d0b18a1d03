#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/program/child_process.h"
#include "kit/wayland/nested_compositor.h"
#include "kit/x/x_connection.h"

namespace velmo::testkit {

// How the private Wayland compositor runs.
struct WestonOptions {
  // Nested in this X display (weston's X11 backend): its output is one X
  // window there, and the keys and pointer moves XTest sends to that window
  // reach its Wayland clients. Empty for the headless backend, a compositor
  // without any input devices and so without a seat.
  std::string XDisplay;
  int Width = 1280;  // the output's size
  int Height = 960;
  int Scale = 1;  // the output's scale: its window is this many times the size
};

// A private Wayland compositor (weston) with its own XDG_RUNTIME_DIR,
// stopped and cleared away when this goes.
class WestonServer final : public NestedCompositor {
 public:
  // Throws std::runtime_error if weston does not come up.
  explicit WestonServer(const WestonOptions& options);
  ~WestonServer() override;
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  // The entries that make a program its client: WAYLAND_DISPLAY, XDG_RUNTIME_DIR.
  std::string Name() const override { return "weston"; }
  std::vector<std::string> ClientEnvironment() const override;
  pid_t Pid() const override { return process_->Pid(); }
  // The X window that shows its output (nested only).
  XWindowId OutputWindow() const override { return output_; }

 private:
  std::string runtime_dir_;
  std::unique_ptr<ChildProcess> process_;
  XWindowId output_ = 0;
};

}  // namespace velmo::testkit
