#include "app/open_front_end.h"
#include "viewer/sdl/viewer_window.h"

namespace velmo {

// Windows has one window, SDL's, whatever the front end asked for.
std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd) {
  try {
    return std::make_unique<ViewerWindow>();
  } catch (const ViewerUnavailable& error) {
    throw FrontEndUnavailable(error.what());
  }
}

}  // namespace velmo
