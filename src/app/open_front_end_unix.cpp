#include "app/open_front_end.h"
#include "viewer/sdl/viewer_window.h"
#include "viewer/wayland/wayland_window.h"

namespace velmo {

std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd front_end) {
  try {
    if (front_end == FrontEnd::Wayland) return std::make_unique<WaylandWindow>();
    return std::make_unique<ViewerWindow>();
  } catch (const WaylandUnavailable& error) {
    throw FrontEndUnavailable(error.what());
  } catch (const ViewerUnavailable& error) {
    throw FrontEndUnavailable(error.what());
  }
}

}  // namespace velmo
