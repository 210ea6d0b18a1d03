// Systems without Wayland (Windows): no window is ever on it, and SDL's own
// framebuffer serves every window.
#include "viewer/wayland_framebuffer.h"

namespace velmo {

struct WaylandFramebuffer::Objects {};

std::unique_ptr<WaylandFramebuffer> WaylandFramebuffer::For(SDL_Window*) { return nullptr; }

WaylandFramebuffer::~WaylandFramebuffer() = default;

void WaylandFramebuffer::Present(const SDL_Rect*, int) {}

WaylandSeat FindWaylandSeat() { return WaylandSeat::Unreachable; }

}  // namespace velmo
