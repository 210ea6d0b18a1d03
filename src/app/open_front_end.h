#pragma once

#include <memory>
#include <stdexcept>

#include "app/front_ends.h"
#include "playback/viewer_port.h"

namespace velmo {

// A front end could not open its window: the reason, in one line.
struct FrontEndUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the window of `front_end`, as this system has it (one file per
// system, chosen by the build). Throws FrontEndUnavailable.
std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd front_end);

}  // namespace velmo
