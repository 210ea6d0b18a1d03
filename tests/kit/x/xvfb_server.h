#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/program/child_process.h"

namespace velmo::testkit {

// How a private X server is set up.
struct XServerOptions {
  std::string Screen = "1280x1024x24";  // width x height x depth
  // A window manager to run on it once it is up (its command line, words
  // split at spaces), stopped before it; empty for none.
  std::string WindowManager;
  // Without MIT-SHM, as a display reached over the network: clients send
  // every picture through the connection.
  bool WithoutSharedMemory = false;
};

// A private X server: Xvfb on a free display number, stopped when this goes.
class XvfbServer {
 public:
  explicit XvfbServer(const XServerOptions& options = {});
  // With its screen divided into RandR monitors, given as xrandr
  // --setmonitor's geometry ("1920/508x1080/286+1920+0") and set before the
  // window manager starts; the first takes the place of the screen's own.
  XvfbServer(const XServerOptions& options, const std::vector<std::string>& monitors);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // The DISPLAY value that reaches it, e.g. ":3".
  const std::string& Display() const { return display_; }

  // Stops the server now, as if the display went away.
  void Kill();

 private:
  void SetMonitors(const std::vector<std::string>& monitors);

  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<ChildProcess> window_manager_;
  std::string display_;
};

// Words of a command line, split at spaces and tabs (no quoting).
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace velmo::testkit
