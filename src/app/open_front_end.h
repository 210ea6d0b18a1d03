#pragma once

#include <memory>

#include "app/front_ends.h"
#include "playback/viewer_port.h"
#include "viewer/common/window_unavailable.h"

namespace velmo {

// Opens the window of `front_end`, as this system has it (one file per
// system, chosen by the build). Throws WindowUnavailable.
std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd front_end);

}  // namespace velmo
