#pragma once

// The test kit: starting the real program and watching it as a person does.
//
// Used by the window tests (tests/window/, which add the GoogleTest session
// on top) and by the benchmark (bench/compare/); it holds no GoogleTest.
//
//   program/child_process.h     start a program, wait for its end, freeze
//                               and thaw it
//   program/proc_stats.h        /proc figures of a process: memory, CPU
//                               time, state
//   program/pace_log_lines.h    the program's pace log, line by line
//   x/x_connection.h            an X connection that survives vanishing
//                               windows and servers; window tree, geometry,
//                               properties; reading the screen back at any
//                               depth
//   x/x_client.h                a test's X client: find the program's
//                               window, steer it through XTest as a person
//                               would, cover and hide it
//   x/xvfb_server.h             a private X server, optionally with a window
//                               manager and its screen divided into monitors
//   x/unused_display.h          an X display name no server answers
//   wayland/weston_server.h     a private Wayland compositor, nested in an X
//                               server; compositor_servers.h: sway, mutter,
//                               KWin; seat_proxy.h: a seat's devices taken
//                               away and given back
//   screen/client_area.h        the program's client area inside a
//                               compositor's output
//   screen/frame_matcher.h      which built-in frame a picture read back shows
//   this file                   which program is tested and on what kind of X server
//
// The program under test is not tied to the build's own binary. Environment
// variables choose it and its X server, for every window test at once:
//
//   VELMO_PROGRAM      the program: a path, or a launcher command followed by
//                      the path, split at spaces: "/tmp/deb/usr/bin/velmo",
//                      "wine /build-win/velmo.exe". Default: the build's velmo.
//   VELMO_PROGRAM_ENV  NAME=value entries added to its environment, split at
//                      spaces: "WINEPREFIX=/tmp/wine-velmo WINEDEBUG=-all".
//   VELMO_PROGRAM_NATIVE  1 if the process started is the program itself on
//                      Linux, 0 if not; default 1 without a launcher, else 0.
//                      Unless it is 1, tests leave out what needs the
//                      program's /proc figures (its memory; stopping it in
//                      slices), skipping themselves where that is all they do.
//   VELMO_XVFB_SCREEN  the private Xvfb's screen, WIDTHxHEIGHTxDEPTH
//                      (default 1280x1024x24; pictures read back at depth 16
//                      and 30 too, whether or not the program draws there).
//   VELMO_XVFB_SHARED_MEMORY  0 for a private Xvfb without MIT-SHM, as a
//                      display reached over the network; default with it.
//   VELMO_WINDOW_MANAGER  a window manager to run on that Xvfb, e.g.
//                      "openbox"; default none.
//   VELMO_TEST_DISPLAY an X display that is already running (e.g. Xwayland
//                      under a Wayland compositor) to use instead of a
//                      private Xvfb; run the tests one at a time on it.
//   VELMO_NATIVE_ONLY  1 for tests that hold only for the native program
//                      (the window tests again at other screen depths):
//                      they skip themselves for a program under a launcher.
//
// For example: VELMO_PROGRAM="wine $PWD/build-win/velmo.exe" ctest --test-dir build -L window
// In code, Setup::FromEnvironment() reads all of them; a ctest variant can
// set them with the ENVIRONMENT test property.

#include <string>
#include <vector>

#include "kit/x/xvfb_server.h"

namespace velmo::testkit {

// The command that starts the program under test.
struct ProgramUnderTest {
  std::vector<std::string> Launcher;  // words before the program's path; empty to run it directly
  std::string Path;                   // the program file
  std::vector<std::string> Env;       // NAME=value entries added to its environment
  bool Native = true;                 // the process started is the program, on Linux

  // The command line that starts it, or a copy of it at `other_path`.
  std::vector<std::string> Argv() const { return ArgvFor(Path); }
  std::vector<std::string> ArgvFor(const std::string& other_path) const;
};

// Where the window tests run: the program and its X server.
struct Setup {
  ProgramUnderTest Program;
  XServerOptions Server;
  std::string ExistingDisplay;  // use this X display instead of starting a server
  bool NativeOnly = false;      // the tests are for the native program alone

  // From the variables above; `built_program` is the default program.
  static Setup FromEnvironment(const std::string& built_program);
};

}  // namespace velmo::testkit
