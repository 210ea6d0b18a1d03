#include "viewer/wayland/wayland_shell.h"

#include <libdecor.h>
#include <wayland-client.h>

#include <cstdlib>
#include <string>

#include "window_rules/picture_scale.h"
#include "window_rules/window_caption.h"
#include "process/process.h"
#include "viewer/common/window_unavailable.h"
#include "viewer/wayland/wayland_window.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// The listeners name the members they handle and leave the rest null: each
// release adds members for events of versions not bound here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmo {

struct WaylandShell::Callbacks {
  static WaylandShell& Of(void* data) { return *static_cast<WaylandShell*>(data); }

  // --- xdg-shell and xdg-decoration, where the window is a toplevel of its own ---
  static void WmBasePing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
  static constexpr xdg_wm_base_listener kWmBase{.ping = WmBasePing};

  static void XdgSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    WaylandShell& w = Of(data);
    // Told at once that the title bar is the window's to draw: libdecor
    // takes over, this toplevel goes unacknowledged.
    if (!w.configured_ && w.client_side_) return;
    xdg_surface_ack_configure(surface, serial);
    // A picture on screen stays; the acknowledgement goes with a commit.
    if (w.configured_) wl_surface_commit(w.surface_);
    w.configured_ = true;
  }
  static constexpr xdg_surface_listener kXdgSurface{.configure = XdgSurfaceConfigure};

  // The window keeps its size whatever the compositor suggests.
  static void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
  static void ToplevelClose(void* data, xdg_toplevel*) { Of(data).queue_.push_back(CloseRequest{}); }
  // Bound at version 1: no bounds or capabilities come.
  static constexpr xdg_toplevel_listener kToplevel{.configure = ToplevelConfigure,
                                                   .close = ToplevelClose,
                                                   .configure_bounds = nullptr,
                                                   .wm_capabilities = nullptr};

  // The compositor's answer to the window asking for its title bar. Should
  // it leave the bar to the window once the window is up, the window goes
  // on without one: the compositor still moves and closes it its own ways.
  static void DecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
    Of(data).client_side_ = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE;
  }
  static constexpr zxdg_toplevel_decoration_v1_listener kDecoration{.configure = DecorationConfigure};

  // --- libdecor ---
  static void DecorError(libdecor*, libdecor_error, const char* message) {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    EndProgramSaying(std::string("the window cannot be shown on the Wayland compositor at WAYLAND_DISPLAY=") +
                         (display != nullptr ? display : "") +
                         " (" + (message != nullptr ? message : "") + ")",
                     1);
  }
  static constexpr libdecor_interface kDecor{DecorError, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

  static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    WaylandShell& w = Of(data);
    // The window keeps its size whatever the compositor suggests.
    libdecor_state* state = libdecor_state_new(ClientWidth, ClientHeight);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    // A picture on screen stays; the acknowledgement goes with a commit.
    if (w.configured_) wl_surface_commit(w.surface_);
    w.configured_ = true;
  }
  static void Close(libdecor_frame*, void* data) { Of(data).queue_.push_back(CloseRequest{}); }
  static void Commit(libdecor_frame*, void* data) { wl_surface_commit(Of(data).surface_); }
  static void DismissPopup(libdecor_frame*, const char*, void*) {}
  static constexpr libdecor_frame_interface kFrameEvents{Configure, Close, Commit, DismissPopup,
                                                         {},        {},    {},     {},
                                                         {},        {},    {},     {},
                                                         {},        {}};
};

WaylandShell::~WaylandShell() {
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  if (decor_ != nullptr) libdecor_unref(decor_);
  DropToplevel();
}

bool WaylandShell::OfferedGlobal(std::string_view interface, std::uint32_t name) {
  if (interface == xdg_wm_base_interface.name) {
    wm_base_name_ = name;
  } else if (interface == zxdg_decoration_manager_v1_interface.name) {
    decoration_manager_name_ = name;
  } else {
    return false;
  }
  return true;
}

void WaylandShell::MakeToplevel(wl_surface* surface) {
  surface_ = surface;
  wm_base_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry_, wm_base_name_, &xdg_wm_base_interface, 1));
  xdg_wm_base_add_listener(wm_base_, &Callbacks::kWmBase, this);
  decoration_manager_ = static_cast<zxdg_decoration_manager_v1*>(
      wl_registry_bind(registry_, decoration_manager_name_, &zxdg_decoration_manager_v1_interface, 1));
  xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
  xdg_surface_add_listener(xdg_surface_, &Callbacks::kXdgSurface, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &Callbacks::kToplevel, this);
  xdg_toplevel_set_title(toplevel_, WindowCaption);
  xdg_toplevel_set_app_id(toplevel_, VELMO_APP_ID);
  // A fixed size: tiling compositors float the window rather than stretch it.
  xdg_toplevel_set_min_size(toplevel_, ClientWidth, ClientHeight);
  xdg_toplevel_set_max_size(toplevel_, ClientWidth, ClientHeight);
  decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decoration_manager_, toplevel_);
  zxdg_toplevel_decoration_v1_add_listener(decoration_, &Callbacks::kDecoration, this);
  zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  // A commit without a picture asks for the first configure.
  wl_surface_commit(surface_);
}

void WaylandShell::DropToplevel() {
  if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
  if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
  if (xdg_surface_ != nullptr) xdg_surface_destroy(xdg_surface_);
  if (decoration_manager_ != nullptr) zxdg_decoration_manager_v1_destroy(decoration_manager_);
  if (wm_base_ != nullptr) xdg_wm_base_destroy(wm_base_);
  decoration_ = nullptr, toplevel_ = nullptr, xdg_surface_ = nullptr, decoration_manager_ = nullptr, wm_base_ = nullptr;
}

bool WaylandShell::Asked() const {
  return toplevel_ != nullptr || (frame_ != nullptr && libdecor_frame_get_xdg_toplevel(frame_) != nullptr);
}

void WaylandShell::MakeLibdecorFrame(wl_surface* surface) {
  surface_ = surface;
  // Only where the compositor offers no title bar of its own: libdecor
  // draws one (with its plugin: cairo, pango, fonts).
  decor_ = libdecor_new(display_, const_cast<libdecor_interface*>(&Callbacks::kDecor));
  if (decor_ == nullptr) throw WindowUnavailable("cannot make the window's title bar on Wayland");
  frame_ = libdecor_decorate(decor_, surface_, const_cast<libdecor_frame_interface*>(&Callbacks::kFrameEvents), this);
  if (frame_ == nullptr) throw WindowUnavailable("cannot make the window's title bar on Wayland");
  libdecor_frame_set_title(frame_, WindowCaption);
  libdecor_frame_set_app_id(frame_, VELMO_APP_ID);
  // A fixed size: tiling compositors float the window rather than stretch it.
  libdecor_frame_set_min_content_size(frame_, ClientWidth, ClientHeight);
  libdecor_frame_set_max_content_size(frame_, ClientWidth, ClientHeight);
  libdecor_frame_unset_capabilities(frame_, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE |
                                                                               LIBDECOR_ACTION_FULLSCREEN));
  libdecor_frame_map(frame_);
}

}  // namespace velmo
