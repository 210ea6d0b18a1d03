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

// How a VelmoSession starts the program and how it must end.
struct VelmoOptions {
  std::string binary;       // defaults to the one just built
  std::string cwd;          // folder to start it in
  std::string stderr_path;  // where its error output goes
  int exit_status = 0;      // the status it must end with
  std::vector<std::string> env = {};  // NAME=value entries to add to its environment
  // Runs the program in short slices from its start, reading the screen
  // between them, until the first Record ends: a picture shown only briefly
  // (frame 0, while the other frames load) cannot then slip by unseen.
  bool sliced_start = false;
};

// The real velmo binary running on a test's X server, with the means to watch
// its window as a person would.
class VelmoSession {
 public:
  using Options = VelmoOptions;

  VelmoSession(const std::string& display, XClient& x, const FrameMatcher& matcher,
               Options options = {});

  // Closes the window if the program still runs, and fails the test unless
  // it then ends with the expected status: a hang on the way out, a crash
  // or a sanitizer report (status 86 in a sanitizer build) all show here.
  ~VelmoSession();
  VelmoSession(VelmoSession&&) = default;  // the moved-from one checks nothing
  VelmoSession& operator=(VelmoSession&&) = delete;

  ChildProcess& Process() { return *process_; }

  // Lets a program held still by `sliced_start` run on freely.
  void RunFreely();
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
  bool sliced_ = false;
  std::string stderr_path_;
  int exit_status_ = 0;
};

// Path of the velmo binary under test.
std::string VelmoBinary();

}  // namespace velmo::testing
