#pragma once

#include <stdexcept>

namespace velmo {

// No window could be opened on X (no display, no visual to draw in).
struct XUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velmo
