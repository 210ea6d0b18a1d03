#include "app/open_front_end.h"
#include "viewer/wayland/wayland_window.h"
#include "viewer/x11/x_window.h"

namespace velmo {

std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd front_end) {
  if (front_end == FrontEnd::Wayland) return std::make_unique<WaylandWindow>();
  return std::make_unique<XWindow>();
}

}  // namespace velmo
