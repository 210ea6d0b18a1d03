// The floor under velmo's first frame on Wayland: the least any program
// does to show frame 0 there. wl_shm and xdg-shell only: no title bar, no
// seat, no scale. The window is asked for first; while the compositor
// answers, frame 0 is decoded by TurboJPEG straight into the shared memory
// and the sunken edge drawn around it, so the picture goes with the answer.
// velmo_displays times it as it times velmo.
//
// Usage: velmo_wayland_floor FRAME_0.jpg. It reads the file from disk (a
// page-cache read of about 100 KB) where velmo has it built in. It ends when
// the compositor closes its window or it is killed.

#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "xdg-shell-client-protocol.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "velmo_wayland_floor: %s\n", what);
  return 1;
}

struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  std::uint32_t configure_serial = 0;
  bool configured = false;
  bool closed = false;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  Client& c = *static_cast<Client*>(data);
  const std::string_view is(interface);
  if (is == wl_compositor_interface.name) {
    c.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (is == wl_shm_interface.name) {
    c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (is == xdg_wm_base_interface.name) {
    c.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry{.global = Global, .global_remove = GlobalRemoved};

void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBase{.ping = Ping};

void SurfaceConfigure(void* data, xdg_surface*, std::uint32_t serial) {
  Client& c = *static_cast<Client*>(data);
  c.configure_serial = serial;
  c.configured = true;
}
constexpr xdg_surface_listener kXdgSurface{.configure = SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; }
constexpr xdg_toplevel_listener kToplevel{.configure = ToplevelConfigure, .close = ToplevelClose};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: velmo_wayland_floor FRAME_0.jpg");
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file), {}};
  if (jpeg.empty()) return Fail("cannot read the frame");

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Fail("cannot reach the Wayland display");
  Client c;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &c);
  if (wl_display_roundtrip(display) < 0) return Fail("lost the compositor");
  if (c.compositor == nullptr || c.shm == nullptr || c.wm_base == nullptr) return Fail("no wl_shm or xdg_wm_base");
  xdg_wm_base_add_listener(c.wm_base, &kWmBase, &c);

  // The window first, velmo's size fixed as velmo fixes it: its answer is on its way while we decode.
  wl_surface* surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(c.wm_base, surface);
  xdg_surface_add_listener(shell_surface, &kXdgSurface, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
  xdg_toplevel_set_min_size(toplevel, velmo::ClientWidth, velmo::ClientHeight);
  xdg_toplevel_set_max_size(toplevel, velmo::ClientWidth, velmo::ClientHeight);
  wl_surface_commit(surface);
  wl_display_flush(display);

  // The pool's rows are wide and many enough for the whole frame at the
  // picture's corner; the buffer shows the window's part of them.
  tjhandle decoder = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (decoder == nullptr || tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                                &colourspace) != 0) {
    return Fail("not a JPEG picture");
  }
  if (width < velmo::VisibleWidth || height < velmo::VisibleHeight) return Fail("the frame is too small");
  const int pitch = (velmo::SurfaceBorder + std::max(width, velmo::ClientWidth)) * 4;
  const int rows = velmo::SurfaceBorder + std::max(height, velmo::ClientHeight);
  const auto size = static_cast<std::size_t>(pitch) * rows;
  const int fd = memfd_create("velmo-floor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return Fail("no shared memory");
  auto* pixels = static_cast<unsigned char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (pixels == MAP_FAILED) return Fail("no shared memory");
  // The accurate DCT, as velmo decodes: the same work, so only what lies around it differs.
  if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels + velmo::SurfaceBorder * pitch + velmo::SurfaceBorder * 4,
                    width, pitch, height, TJPF_BGRX, TJFLAG_ACCURATEDCT) != 0) {
    return Fail(tjGetErrorStr2(decoder));
  }
  tjDestroy(decoder);
  // The sunken edge over the picture's margin, as velmo draws it.
  for (const velmo::EdgeLine& line : velmo::SunkenEdge) {
    const auto grey = static_cast<std::uint32_t>(line.Grey) * 0x010101u;
    for (int y = line.Y1; y <= std::min(line.Y2, velmo::ClientHeight - 1); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * pitch);
      std::fill(row + line.X1, row + line.X2 + 1, grey);
    }
  }
  wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, velmo::ClientWidth, velmo::ClientHeight, pitch, WL_SHM_FORMAT_XRGB8888);

  while (!c.configured) {
    if (wl_display_dispatch(display) < 0) return Fail("lost the compositor");
  }
  xdg_surface_ack_configure(shell_surface, c.configure_serial);
  c.configured = false;
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, velmo::ClientWidth, velmo::ClientHeight);
  wl_surface_commit(surface);
  // Later configures are acknowledged with the same picture.
  while (!c.closed && wl_display_dispatch(display) >= 0) {
    if (c.configured) {
      xdg_surface_ack_configure(shell_surface, c.configure_serial);
      wl_surface_commit(surface);
      c.configured = false;
    }
  }
  return 0;
}
