#pragma once

// The GoogleTest side of the window tests: a running program watched through
// its window, failing the test when it ends the wrong way. Which program runs
// and on what X server is set from outside (see kit/program/program_under_test.h).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/program/child_process.h"
#include "kit/program/program_under_test.h"
#include "kit/screen/frame_matcher.h"
#include "kit/wayland/compositor_servers.h"
#include "kit/wayland/weston_server.h"
#include "kit/x/x_client.h"
#include "kit/x/xvfb_server.h"
#include "window_rules/picture_scale.h"

namespace velmo::testing {

using std::chrono::milliseconds;
using testkit::ChildProcess;
using testkit::DescribeWaitStatus;
using testkit::EnvironmentWith;
using testkit::FrameMatcher;
using testkit::Picture;
using testkit::Rect;
using testkit::XClient;
using testkit::XvfbServer;
using testkit::XWindowId;

// The program under test and its X server, as the environment sets them;
// by default the velmo just built on a private Xvfb.
const testkit::Setup& TestSetup();

// Skips the test unless the program under test is a native Linux process,
// whose /proc figures (memory, run state) are its own.
#define VELMO_SKIP_UNLESS_NATIVE_PROGRAM()                                                   \
  if (!::velmo::testing::TestSetup().Program.Native)                                         \
  GTEST_SKIP() << "reads /proc figures of the program, which does not run as a native child here"

// Tells which frame the window shows from its picture surface, read back
// from the screen (the part of a frame the window can show, or its top-left
// `width` x `height` where less of it is on screen).
FrameMatcher WindowFrameMatcher(int width = VisibleWidth, int height = VisibleHeight);

// The whole of a file, such as the program's error output; empty if there is none.
std::string FileText(const std::string& path);

// Whether `text` is the program's own report of why it ended: one line that
// starts with "velmo: " and then `start` (when given).
::testing::AssertionResult IsOneVelmoLine(const std::string& text, const std::string& start = "");

// The command line that runs the program as a client of `compositor`: as
// it is, or a copy its clients' account can run (one per compositor).
std::vector<std::string> ProgramArgvFor(const testkit::NestedCompositor& compositor, const std::string& binary = {});

// Our environment with the program's own entries and `set` added, `unset` taken out.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& set,
                                            const std::vector<std::string>& unset = {});

// How a VelmoSession starts the program and how it must end.
struct VelmoOptions {
  std::string binary;       // a copy of the program to start instead; empty for the one under test
  std::string cwd;          // folder to start it in
  std::string stderr_path;  // where its error output goes
  int exit_status = 0;      // the status it must end with
  std::vector<std::string> env = {};  // NAME=value entries to add to its environment
  // Runs the program in short slices from its start, reading the screen
  // between them, until the first Record ends: a picture shown only briefly
  // (frame 0, while the other frames load) cannot then slip by unseen.
  // Needs a native program.
  bool sliced_start = false;
  // Runs it as a client of this Wayland compositor, nested in the test's X
  // server, with no X display named: its window is found inside the
  // compositor's output window by the sunken edge around the picture.
  const testkit::NestedCompositor* compositor = nullptr;
};

// The program under test running on a test's X server, with the means to
// watch its window as a person would.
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
  // The X window to read and steer: the program's own, or the output of
  // the compositor it runs in.
  XWindowId Window() const { return window_; }
  // The client area inside Window(): all of it on X.
  Rect Client() const { return client_; }
  // Finds the window again on another output window of its compositor,
  // where it went when the one it was on went away.
  void FindWindowInOutput(XWindowId output);
  // Moves the pointer to a point of the client area.
  void MovePointer(int x, int y);

  // Tells frames by `matcher` from now on, reading the top-left part of the
  // picture its size gives: the part still on a screen that shrank under
  // the window. `matcher` must outlive its use here.
  void ReadWith(const FrameMatcher& matcher) { matcher_ = &matcher; }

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
  // Find the window once the program has started: the compositor's output
  // once a frame shows in it, or the program's own X window (a sliced start
  // runs the program slice by slice until it has one).
  void FindWindowInCompositor(const testkit::NestedCompositor& compositor);
  void FindXWindow();

  XClient& x_;
  const FrameMatcher* matcher_;
  std::unique_ptr<ChildProcess> process_;
  XWindowId window_ = 0;
  Rect client_;
  bool in_compositor_ = false;
  bool sliced_ = false;
  std::string stderr_path_;
  int exit_status_ = 0;
  Picture shot_;  // the last read of the window, its memory kept for the next
};

// `frame` shows and stays; `after` says what brought it on.
void ExpectShows(VelmoSession& velmo, int frame, const std::string& after);

// Returns once frames follow each other: input before that is overridden by
// the start of playback. Fails the test if they never do.
void WaitForPlaying(VelmoSession& velmo);

// What a suite of window tests shares: an X server (a private Xvfb unless
// one is named), an X client on it and the frame matcher, and, when named,
// a Wayland compositor nested in it. Gone, in the reverse order, with this.
class TestDisplays {
 public:
  struct Options {
    std::string ExistingDisplay;  // use this X display instead of starting a server
    testkit::XServerOptions Server;
    std::string Compositor;  // "weston", "sway", ...; empty for none
  };
  explicit TestDisplays(const Options& options);

  std::string Display() const { return display_; }
  XvfbServer* Server() const { return server_.get(); }  // null on a display named
  testkit::NestedCompositor* Compositor() const { return compositor_.get(); }
  XClient& X() const { return *x_; }
  FrameMatcher& Matcher() const { return *matcher_; }

 private:
  std::unique_ptr<XvfbServer> server_;
  std::string display_;
  std::unique_ptr<testkit::NestedCompositor> compositor_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<FrameMatcher> matcher_;
};

// The base of a window test fixture: the suite's displays, built before its
// first test and gone after its last, with shorthands for the tests.
class DisplaySuite {
 protected:
  static void OpenDisplays(const TestDisplays::Options& options);
  static void CloseDisplays();

  inline static std::unique_ptr<TestDisplays> displays_;
  inline static XvfbServer* server_ = nullptr;
  inline static std::string display_;
  inline static XClient* x_ = nullptr;
  inline static FrameMatcher* matcher_ = nullptr;
};
// It plays, a key pauses it, another plays it on: the keyboard (keys sent
// to `keys_to`) still reaches it, and its pictures still reach the screen. Fails the test saying `when` where not.
void ExpectPlaysAndSteers(VelmoSession& velmo, XClient& x, XWindowId keys_to, const std::string& when);

// Why the program cannot be a client of `compositor` with the libdecor
// plugin the tests ask for (mutter's clients only; see MutterServer):
// empty when it can. Skip with this reason.
std::string MissingLibdecorPlugin(const std::string& compositor);

// Tests of the real program: one X server (a private Xvfb unless one is
// named), X client and frame matcher per test suite, and a fresh program for
// each test.
class XWindowTest : public ::testing::Test, protected DisplaySuite {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override {
    if (TestSetup().NativeOnly && !TestSetup().Program.Native) GTEST_SKIP() << "for the native program only";
    if (compositor_ != nullptr) {
      if (!TestSetup().Program.Native) GTEST_SKIP() << "a Windows build under Wine is no Wayland client";
      if (const std::string missing = MissingLibdecorPlugin(compositor_->Name()); !missing.empty()) {
        GTEST_SKIP() << missing;
      }
    }
  }

  VelmoSession Start(VelmoSession::Options options = {}) {
    if (compositor_ != nullptr) options.compositor = compositor_;
    return VelmoSession(display_, *x_, *matcher_, std::move(options));
  }

  // With VELMO_TEST_COMPOSITOR (weston, sway, mutter): the program runs as
  // a Wayland client of that compositor, nested in the X server.
  inline static testkit::NestedCompositor* compositor_ = nullptr;
};

}  // namespace velmo::testing
