#pragma once

#include <memory>
#include <string>

#include "child_process.h"

namespace velmo::testing {

// A private X server for one test suite: Xvfb on a free display number,
// stopped when this goes.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();

  // The DISPLAY value that reaches it, e.g. ":3".
  const std::string& Display() const { return display_; }

  // Stops the server now, as if the display went away.
  void Kill();

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

}  // namespace velmo::testing
