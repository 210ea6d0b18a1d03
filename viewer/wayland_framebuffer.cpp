#include "viewer/wayland_framebuffer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace velmo {
namespace {

// Collects the globals a registry announces.
struct Globals {
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  bool seat = false;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::string_view(interface) == wl_shm_interface.name && globals.shm == nullptr) {
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::string_view(interface) == wl_seat_interface.name) {
    globals.seat = true;
  }
}

void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemoved};

}  // namespace

struct WaylandFramebuffer::Objects {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_shm* shm = nullptr;
  wl_buffer* buffer = nullptr;
  void* pixels = MAP_FAILED;
  std::size_t size = 0;

  ~Objects() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (pixels != MAP_FAILED) munmap(pixels, size);
  }
};

std::unique_ptr<WaylandFramebuffer> WaylandFramebuffer::For(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  auto objects = std::make_unique<Objects>();
  objects->display = info.info.wl.display;
  objects->surface = info.info.wl.surface;

  // The shared-memory global, asked for on a queue of our own: SDL's events
  // on the display's main queue are left to SDL.
  wl_event_queue* queue = wl_display_create_queue(objects->display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(objects->display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), queue);
  Globals globals;
  globals.registry = wl_display_get_registry(display);
  wl_registry_add_listener(globals.registry, &kRegistryListener, &globals);
  wl_display_roundtrip_queue(objects->display, queue);
  wl_registry_destroy(globals.registry);
  wl_proxy_wrapper_destroy(display);
  objects->shm = globals.shm;
  // What the compositor sends about the buffer (formats, its release) is
  // of no use here; on the main queue, without listeners, SDL's dispatching
  // drops it rather than letting it pile up on ours.
  if (objects->shm != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(objects->shm), nullptr);
  wl_event_queue_destroy(queue);
  if (objects->shm == nullptr) throw std::runtime_error("the Wayland compositor offers no shared memory");

  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const int pitch = width * 4;
  objects->size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
  const int fd = memfd_create("velmo-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(objects->size)) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error(std::string("no shared memory for the window: ") + std::strerror(errno));
  }
  objects->pixels = mmap(nullptr, objects->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (objects->pixels == MAP_FAILED) {
    close(fd);
    throw std::runtime_error(std::string("no shared memory for the window: ") + std::strerror(errno));
  }
  wl_shm_pool* pool = wl_shm_create_pool(objects->shm, fd, static_cast<std::int32_t>(objects->size));
  objects->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);

  std::unique_ptr<WaylandFramebuffer> framebuffer(new WaylandFramebuffer(std::move(objects)));
  framebuffer->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (framebuffer->surface_ == nullptr) {
    throw std::runtime_error(std::string("no surface for the window: ") + SDL_GetError());
  }
  return framebuffer;
}

WaylandFramebuffer::WaylandFramebuffer(std::unique_ptr<Objects> objects) : objects_(std::move(objects)) {}

WaylandFramebuffer::~WaylandFramebuffer() { SDL_FreeSurface(surface_); }

void WaylandFramebuffer::Present(const SDL_Rect* rects, int count) {
  // The compositor reads the shared buffer whenever it repaints, so the
  // pixels are drawn (and the next picture made ready) in a buffer of our
  // own, and only what is sent goes over: the copy the X server makes from
  // the window's shared memory on X.
  wl_surface* surface = objects_->surface;
  const SDL_Rect whole{0, 0, surface_->w, surface_->h};
  if (rects == nullptr) {
    rects = &whole;
    count = 1;
  }
  const auto pitch = static_cast<std::size_t>(surface_->pitch);
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&rects[i], &whole, &r)) continue;
    const std::size_t offset = static_cast<std::size_t>(r.y) * pitch + static_cast<std::size_t>(r.x) * 4;
    for (int row = 0; row < r.h; ++row) {
      const std::size_t at = offset + static_cast<std::size_t>(row) * pitch;
      std::memcpy(static_cast<std::uint8_t*>(objects_->pixels) + at, static_cast<const std::uint8_t*>(surface_->pixels) + at,
                  static_cast<std::size_t>(r.w) * 4);
    }
  }
  wl_surface_attach(surface, objects_->buffer, 0, 0);
  // Damage in buffer pixels from version 4 of the surface on; before it in
  // surface units, which are the same at the scale of 1 the window keeps.
  const bool in_buffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= 4;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    if (in_buffer) {
      wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
    } else {
      wl_surface_damage(surface, r.x, r.y, r.w, r.h);
    }
  }
  wl_surface_commit(surface);
  wl_display_flush(objects_->display);
}

WaylandSeat FindWaylandSeat() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return WaylandSeat::Unreachable;
  Globals globals;
  globals.registry = wl_display_get_registry(display);
  wl_registry_add_listener(globals.registry, &kRegistryListener, &globals);
  const bool answered = wl_display_roundtrip(display) >= 0;
  if (globals.shm != nullptr) wl_shm_destroy(globals.shm);
  wl_registry_destroy(globals.registry);
  wl_display_disconnect(display);
  if (!answered) return WaylandSeat::Unreachable;
  return globals.seat ? WaylandSeat::Present : WaylandSeat::Missing;
}

}  // namespace velmo

