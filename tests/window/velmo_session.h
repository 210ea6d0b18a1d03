#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "frame_matcher.h"
#include "x_client.h"

namespace velmo::testing {

using std::chrono::milliseconds;

// The real velmo binary running on a test's X server, with the means to watch
// its window as a person would.
class VelmoSession {
 public:
  struct Options {
    std::string binary;       // defaults to the one just built
    std::string cwd;          // folder to start it in
    std::string stderr_path;  // where its error output goes
  };

  VelmoSession(const std::string& display, XClient& x, const FrameMatcher& matcher,
               Options options = {});

  ChildProcess& Process() { return *process_; }
  unsigned long Window() const { return window_; }

  // The frame fully on screen now; nothing while a frame is being painted.
  std::optional<int> CurrentFrame();

  // Polls the screen until `frame` is on it.
  bool WaitForFrame(int frame, milliseconds timeout);

  // Frames as they appear, repeats collapsed, until `done` says enough.
  std::vector<int> Record(const std::function<bool(const std::vector<int>&)>& done,
                          milliseconds timeout);

  // The frame once it has stayed on screen for `quiet`; nothing if it never does.
  std::optional<int> SettledFrame(milliseconds quiet, milliseconds timeout);

 private:
  XClient& x_;
  const FrameMatcher& matcher_;
  std::unique_ptr<ChildProcess> process_;
  unsigned long window_ = 0;
};

// Path of the velmo binary under test.
std::string VelmoBinary();

}  // namespace velmo::testing
