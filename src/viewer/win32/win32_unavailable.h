#pragma once

#include <stdexcept>

namespace velmo {

// No window could be opened on Windows' desktop.
struct Win32Unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velmo
