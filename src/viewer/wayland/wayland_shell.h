#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "playback/input_event.h"

struct libdecor;
struct libdecor_frame;
struct wl_display;
struct wl_registry;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

namespace velmo {

// The window's place among the desktop's windows: an xdg-shell toplevel of
// its own under the title bar the compositor draws (xdg-decoration), or,
// where the compositor draws none, libdecor's frame, which draws one. Either
// way at its one size, under its caption and app id; a close from the
// desktop is queued as a CloseRequest.
class WaylandShell {
 public:
  WaylandShell(wl_display* display, wl_registry* registry, std::deque<InputEvent>& queue)
      : display_(display), registry_(registry), queue_(queue) {}
  ~WaylandShell();
  WaylandShell(const WaylandShell&) = delete;
  WaylandShell& operator=(const WaylandShell&) = delete;

  // Notes a global the shell may need (bound only if it is used); false
  // for any other.
  bool OfferedGlobal(std::string_view interface, std::uint32_t name);
  // Whether the compositor offers to draw the title bar.
  bool OffersTitleBars() const { return wm_base_name_ != 0 && decoration_manager_name_ != 0; }

  // `surface` as a toplevel of its own, its title bar asked of the
  // compositor: Configured() once the compositor has placed it, or
  // ClientSide() if it says the window must draw its own bar after all
  // (then DropToplevel, and libdecor takes a new surface).
  void MakeToplevel(wl_surface* surface);
  void DropToplevel();
  // `surface` in libdecor's frame. Throws WindowUnavailable.
  void MakeLibdecorFrame(wl_surface* surface);

  // Whether the window has been asked for (a toplevel made, by libdecor
  // too), so that the compositor's answer is on its way.
  bool Asked() const;
  bool Configured() const { return configured_; }
  bool ClientSide() const { return client_side_; }
  // libdecor, where it draws the title bar: the window dispatches it.
  libdecor* Decor() const { return decor_; }

  // The compositor's and libdecor's listeners.
  struct Callbacks;

 private:
  wl_display* display_;
  wl_registry* registry_;
  std::deque<InputEvent>& queue_;
  wl_surface* surface_ = nullptr;
  // Bound only when the window is made its own toplevel: by their global
  // names, 0 where the compositor offers none.
  std::uint32_t wm_base_name_ = 0;
  std::uint32_t decoration_manager_name_ = 0;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_decoration_manager_v1* decoration_manager_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  bool client_side_ = false;  // the compositor left the title bar to the window
  bool configured_ = false;   // placed by the compositor: pictures may be shown
  libdecor* decor_ = nullptr;
  libdecor_frame* frame_ = nullptr;
};

}  // namespace velmo
