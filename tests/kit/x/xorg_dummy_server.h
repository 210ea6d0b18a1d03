#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "kit/program/child_process.h"

namespace velmo::testkit {

// Xorg, or its dummy video driver, is missing here, or Xorg cannot start
// where the tests run (no console to share, not root): what() says which.
class XorgUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A private Xorg with the dummy video driver on a free display number,
// stopped when this goes: unlike Xvfb, its screen changes size through
// RandR as a desktop's does (one output with a list of modes, a new mode
// added by xrandr), up to 1920 x 1200. Its config file and log live in a
// folder of its own, gone with it. It takes no input device of the machine
// and leaves the consoles as they are; keys and pointer come from XTest.
class XorgDummyServer {
 public:
  // Starts with its output set to the 1280 x 1024 mode, 24-bit. Throws
  // XorgUnavailable where it cannot start, std::runtime_error on other faults.
  XorgDummyServer();
  ~XorgDummyServer();
  XorgDummyServer(const XorgDummyServer&) = delete;
  XorgDummyServer& operator=(const XorgDummyServer&) = delete;

  // The DISPLAY value that reaches it, e.g. ":3".
  const std::string& Display() const { return display_; }
  // Its one RandR output, which xrandr's --output names.
  static std::string Output() { return "DUMMY0"; }

 private:
  std::string folder_;
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

}  // namespace velmo::testkit
