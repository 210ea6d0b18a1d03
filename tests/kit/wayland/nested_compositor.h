#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/program/child_process.h"
#include "kit/x/x_connection.h"

namespace velmo::testkit {

// A private Wayland compositor nested in an X server: its output is one X
// window there, and the keys and pointer moves XTest sends to that window
// reach its clients. Stopped and cleared away when this goes.
class NestedCompositor {
 public:
  virtual ~NestedCompositor() = default;

  // "weston", "sway", "mutter", "kwin".
  virtual std::string Name() const = 0;
  // The entries that make a program its client: WAYLAND_DISPLAY, XDG_RUNTIME_DIR.
  virtual std::vector<std::string> ClientEnvironment() const = 0;
  virtual pid_t Pid() const = 0;
  // The X window that shows its output (nested only).
  virtual XWindowId OutputWindow() const = 0;
  // The account its clients must run as when it is not ours (sway will not
  // run as root), with a folder it may read to hold a copy of the program.
  virtual std::optional<RunAs> ClientUser() const { return std::nullopt; }
  virtual std::string ClientFolder() const { return {}; }
  // `program` as its clients can run it: itself, or, where they run as
  // another account, a copy of it in the client folder that account owns
  // (the build may lie where only root can read, as under /root).
  std::string ProgramForClients(const std::string& program) const;
  // Asks it to close the focused window as its own close does (a title-bar
  // button or a key binding); false where a test cannot reach that.
  virtual bool CloseFocusedWindow() const { return false; }
};

}  // namespace velmo::testkit
