#pragma once

#include <memory>
#include <string>

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace velmo {

// The window's picture on Wayland, in shared memory the compositor reads
// (wl_shm), as SDL's X11 framebuffer is on X. SDL itself gives a Wayland
// window pixels only through an OpenGL renderer and a texture: a second copy
// of the picture and a whole GL driver loaded, three times the memory.
class WaylandFramebuffer {
 public:
  // For a window on Wayland; nothing for a window elsewhere. Throws
  // std::runtime_error when the shared memory cannot be set up.
  static std::unique_ptr<WaylandFramebuffer> For(SDL_Window* window);
  ~WaylandFramebuffer();
  WaylandFramebuffer(const WaylandFramebuffer&) = delete;
  WaylandFramebuffer& operator=(const WaylandFramebuffer&) = delete;

  // The pixels to draw in, 32 bits each; the same surface for the window's
  // life. The compositor sees them once presented.
  SDL_Surface* Surface() const { return surface_; }

  // Hands the pixels to the compositor, saying which parts changed.
  void Present(const SDL_Rect* rects, int count);

 private:
  struct Objects;
  explicit WaylandFramebuffer(std::unique_ptr<Objects> objects);
  std::unique_ptr<Objects> objects_;
  SDL_Surface* surface_ = nullptr;
};

// Whether the Wayland compositor that WAYLAND_DISPLAY names offers a seat,
// the keyboard and pointer SDL needs: its Wayland driver crashes on a
// compositor without one. Unreachable when it cannot be asked.
enum class WaylandSeat { Present, Missing, Unreachable };
WaylandSeat FindWaylandSeat();

}  // namespace velmo
