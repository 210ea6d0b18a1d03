#pragma once

#include <stdexcept>

namespace velmo {

// No window could be opened here (no display, no compositor, nothing to
// draw in): the reason, in one line. Another display may still do.
struct WindowUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace velmo
