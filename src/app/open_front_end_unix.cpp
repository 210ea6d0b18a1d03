#include "app/open_front_end.h"
#include "viewer/wayland/wayland_window.h"
#include "viewer/x11/x_window.h"

namespace velmo {

std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd front_end) {
  try {
    if (front_end == FrontEnd::Wayland) return std::make_unique<WaylandWindow>();
    return std::make_unique<XWindow>();
  } catch (const WaylandUnavailable& error) {
    throw FrontEndUnavailable(error.what());
  } catch (const XUnavailable& error) {
    throw FrontEndUnavailable(error.what());
  }
}

}  // namespace velmo
