#include "viewer/wayland/wayland_window.h"

#include <errno.h>
#include <libdecor.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "window_rules/picture_scale.h"
#include "window_rules/window_caption.h"
#include "viewer/wayland/buffer_drawing.h"
#include "viewer/wayland/proxy_version.h"
#include "process/process.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#ifdef VELMO_CURSOR_SHAPE
#include "cursor-shape-v1-client-protocol.h"
#endif

// Each libwayland and wayland-protocols release adds members to the
// listeners, for events of interface versions above the ones bound here,
// which the compositor never sends: the listeners name the members they
// handle and leave the rest null, on every release.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmo {
namespace {

std::string DisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr ? name : "";
}

// The compositor is gone (ended, crashed, the session closed) or broke the
// connection: nothing more can be shown, so the program ends at once, saying
// why, as it does on losing an X display.
[[noreturn]] void EndForLostCompositor(wl_display* display) {
  const bool refused = display != nullptr && wl_display_get_error(display) == EPROTO;
  EndProgramSaying(std::string(refused ? "the Wayland compositor ended the connection to the window at"
                                       : "lost the connection to the Wayland compositor at") +
                       " WAYLAND_DISPLAY=" + DisplayName(),
                   1);
}

}  // namespace

// The C listeners of the compositor's and libdecor's objects.
struct WaylandWindow::Callbacks {
  static WaylandWindow& Of(void* data) { return *static_cast<WaylandWindow*>(data); }

  // --- Globals ---
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    WaylandWindow& w = Of(data);
    const std::string_view is(interface);
    if (is == wl_compositor_interface.name && w.compositor_ == nullptr) {
      // Version 4: damage in buffer pixels.
      w.compositor_ = static_cast<wl_compositor*>(
          wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (is == wl_shm_interface.name && w.shm_ == nullptr) {
      w.shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is == wl_seat_interface.name) {
      // Every seat, also one that comes after the window opened. Version 5:
      // pointer reports grouped into frames, devices and seats released.
      auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
      w.seats_.push_back(std::make_unique<WaylandSeat>(seat, name, static_cast<SeatOwner&>(w)));
    } else if (is == wl_output_interface.name && version >= 2) {
      // Version 2: the output's scale.
      auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
      wl_output_add_listener(output, &kOutput, &w);
      w.output_scales_[output] = 1;
      w.output_names_[name] = output;
    } else if (w.shell_->OfferedGlobal(is, name)) {
      // Bound only if the window becomes a toplevel of its own (Open).
    } else if (is == wp_viewporter_interface.name && w.viewporter_ == nullptr) {
      w.viewporter_ = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (is == wp_fractional_scale_manager_v1_interface.name && w.fraction_manager_ == nullptr) {
      w.fraction_manager_ = static_cast<wp_fractional_scale_manager_v1*>(
          wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    }
#ifdef VELMO_CURSOR_SHAPE
    else if (is == wp_cursor_shape_manager_v1_interface.name && w.cursor_shapes_ == nullptr) {
      w.cursor_shapes_ = static_cast<wp_cursor_shape_manager_v1*>(
          wl_registry_bind(registry, name, &wp_cursor_shape_manager_v1_interface, 1));
    }
#endif
  }
  static void GlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
    WaylandWindow& w = Of(data);
    std::erase_if(w.seats_, [name](const auto& seat) { return seat->Name() == name; });
    const auto found = w.output_names_.find(name);
    if (found == w.output_names_.end()) return;
    w.entered_.erase(found->second);
    w.output_scales_.erase(found->second);
    wl_output_destroy(found->second);
    w.output_names_.erase(found);
  }
  static constexpr wl_registry_listener kRegistry{.global = Global, .global_remove = GlobalRemoved};

  // --- Outputs and the window's place on them ---
  static void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, const char*, const char*, std::int32_t) {}
  static void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
  static void OutputDone(void*, wl_output*) {}
  static void OutputScale(void* data, wl_output* output, std::int32_t factor) {
    Of(data).output_scales_[output] = std::max(1, factor);
  }
  static constexpr wl_output_listener kOutput{
      .geometry = OutputGeometry, .mode = OutputMode, .done = OutputDone, .scale = OutputScale};

  static void SurfaceEnter(void* data, wl_surface*, wl_output* output) { Of(data).entered_.insert(output); }
  static void SurfaceLeave(void* data, wl_surface*, wl_output* output) { Of(data).entered_.erase(output); }
  static constexpr wl_surface_listener kSurface{.enter = SurfaceEnter, .leave = SurfaceLeave};
  // The scale the compositor would have the window drawn at (120ths); a
  // change shows at the next Pump.
  static void PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    Of(data).preferred_scale_ = static_cast<int>(scale);
  }
  static constexpr wp_fractional_scale_v1_listener kFractionalScale{.preferred_scale = PreferredScale};

  // --- Drawing ---
  static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    WaylandWindow& w = Of(data);
    wl_callback_destroy(callback);
    if (w.frame_callback_ == callback) w.frame_callback_ = nullptr;
  }
  static constexpr wl_callback_listener kFrame{.done = FrameDone};

};

WaylandWindow::WaylandWindow() {
  try {
    Open();
  } catch (...) {
    // A window half made is taken down here: no destructor runs for it.
    Close();
    throw;
  }
}

void WaylandWindow::Open() {
  const std::string name = DisplayName();
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    throw WindowUnavailable("cannot reach the display WAYLAND_DISPLAY=" + name + " to open the window on");
  }
  registry_ = wl_display_get_registry(display_);
  shell_ = std::make_unique<WaylandShell>(display_, registry_, Queue());
  wl_registry_add_listener(registry_, &Callbacks::kRegistry, this);
  // The globals. What the seats and outputs say about themselves comes
  // while the window is placed, before the compositor's answer: not waited
  // for here.
  if (wl_display_roundtrip(display_) < 0) {
    throw WindowUnavailable("cannot reach the display WAYLAND_DISPLAY=" + name + " to open the window on");
  }
  if (seats_.empty()) {
    throw WindowUnavailable("the Wayland compositor at WAYLAND_DISPLAY=" + name +
                             " has no seat (no keyboard or pointer) to steer the window with");
  }
  if (compositor_ == nullptr || shm_ == nullptr) {
    throw WindowUnavailable("the Wayland compositor at WAYLAND_DISPLAY=" + name +
                             " offers no surfaces in shared memory to show the pictures in");
  }
  buffers_ = std::make_unique<ShmBuffers>(shm_);
  MakeSurface();

  // Where the compositor draws title bars (xdg-decoration) the window asks
  // it for one and speaks xdg-shell itself: libdecor, which loads a drawing
  // library and fonts for a title bar of its own, is not started.
  if (shell_->OffersTitleBars()) {
    shell_->MakeToplevel(surface_);
    AwaitPlacing(true);
    if (shell_->Configured()) return;
    // It wants the window to draw its own after all: libdecor does, on a
    // surface that has had no role yet.
    shell_->DropToplevel();
    DropSurface();
    MakeSurface();
  }
  shell_->MakeLibdecorFrame(surface_);
  AwaitPlacing(false);
}

void WaylandWindow::DrawFirstPicture() {
  // Frame 0 into a buffer while the compositor places the window, so that
  // it goes with the answer; what asks for the window goes out first.
  wl_display_flush(display_);
  Pictures().Load(0);
  const int fraction = Fraction();
  ShmBuffer* buffer = nullptr;
  try {
    buffer = buffers_->Free(ClientWidth, ClientHeight, fraction != 0 ? 1 : Scale(), fraction);
  } catch (const std::runtime_error& error) {
    EndProgramSaying(error.what(), 1);
  }
  // Present finds it drawn; at another scale by then, it draws another.
  if (buffer != nullptr) DrawInto(*buffer, 0);
}

void WaylandWindow::AwaitPlacing(bool or_client_side) {
  // Until then no picture may be shown: a compositor that never places the
  // window leaves it nothing to do here.
  const auto give_up = Clock::now() + ShowLimit;
  bool drawn = false;
  while (!shell_->Configured() && !(or_client_side && shell_->ClientSide())) {
    // Once the window is asked for (libdecor asks after a round trip of
    // its own), frame 0 is drawn while the compositor answers.
    if (!drawn && shell_->Asked()) {
      DrawFirstPicture();
      drawn = true;
      continue;
    }
    if (Clock::now() >= give_up) {
      throw WindowUnavailable("the Wayland compositor at WAYLAND_DISPLAY=" + DisplayName() +
                              " did not place the window within " + std::to_string(ShowLimit.count()) + " seconds");
    }
    Pump(give_up);
  }
}

void WaylandWindow::MakeSurface() {
  surface_ = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(surface_, &Callbacks::kSurface, this);
  if (viewporter_ != nullptr && fraction_manager_ != nullptr) {
    viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
    fractional_scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(fraction_manager_, surface_);
    wp_fractional_scale_v1_add_listener(fractional_scale_, &Callbacks::kFractionalScale, this);
  }
}

void WaylandWindow::DropSurface() {
  if (fractional_scale_ != nullptr) wp_fractional_scale_v1_destroy(fractional_scale_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  fractional_scale_ = nullptr, viewport_ = nullptr, surface_ = nullptr;
  preferred_scale_ = 0;
  entered_.clear();
}

WaylandWindow::~WaylandWindow() { Close(); }

void WaylandWindow::Close() {
  if (arrow_surface_ != nullptr) wl_surface_destroy(arrow_surface_);
  if (arrow_theme_ != nullptr) wl_cursor_theme_destroy(arrow_theme_);
  // The seats' cursor shape devices go before the manager that made them.
  seats_.clear();
#ifdef VELMO_CURSOR_SHAPE
  if (cursor_shapes_ != nullptr) wp_cursor_shape_manager_v1_destroy(cursor_shapes_);
#endif
  cursor_shapes_ = nullptr;
  if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
  shell_.reset();
  buffers_.reset();
  DropSurface();
  for (const auto& [output, scale] : output_scales_) wl_output_destroy(output);
  if (fraction_manager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fraction_manager_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
  output_scales_.clear();
  frame_callback_ = nullptr;
  fraction_manager_ = nullptr, viewporter_ = nullptr;
  shm_ = nullptr, compositor_ = nullptr, registry_ = nullptr, display_ = nullptr;
  arrow_surface_ = nullptr, arrow_theme_ = nullptr;
}

int WaylandWindow::Scale() const {
  // The largest scale of the outputs the window is on; before it is on
  // any, of all outputs, so the first picture is likely right already.
  int scale = 1;
  for (const auto& [output, factor] : output_scales_) {
    if (entered_.empty() || entered_.contains(output)) scale = std::max(scale, factor);
  }
  return scale;
}

int WaylandWindow::Fraction() const {
  // Only where the compositor can show a buffer of device pixels at the
  // window's size, and says which scale it would like: whole scales are
  // drawn as blocks at that buffer scale, scales below 1 left to it.
  if (viewport_ == nullptr || preferred_scale_ <= ScaleDenominator || preferred_scale_ % ScaleDenominator == 0) {
    return 0;
  }
  return preferred_scale_;
}

const NearestGrid& WaylandWindow::GridAt(int fraction) {
  if (!grid_ || grid_->Scale != fraction) grid_.emplace(ClientWidth, ClientHeight, fraction);
  return *grid_;
}

void WaylandWindow::DrawInto(ShmBuffer& buffer, int slot) {
  const NearestGrid* grid = buffer.Fraction != 0 ? &GridAt(buffer.Fraction) : nullptr;
  if (!buffer.Edged) {
    // A new buffer is black: the edge once, then the picture covers the rest.
    DrawSunkenEdge(buffer, grid);
    buffer.Edged = true;
    buffer.Slot = -1;
  }
  // Only what differs from the picture the buffer holds is drawn.
  WindowPictures& pictures = Pictures();
  const PictureArea area = pictures.Difference(buffer.Slot, slot);
  if (!area.Empty()) {
    if (grid == nullptr && buffer.Scale == 1) {
      pictures.Convert(slot, area, buffer.Pixels + SurfaceBorder * buffer.Pitch + SurfaceBorder * 4, buffer.Pitch,
                        PixelOrder::Bgrx);
    } else {
      // At scale 1 first, then into the buffer's pixels.
      const auto staged = pictures.Stage(slot, area, PixelOrder::Bgrx);
      DrawPictureArea(staged.Corner, staged.Pitch, area, buffer, grid);
    }
  }
  buffer.Slot = slot;
}

bool WaylandWindow::CanTakePicture() const {
  // One picture per refresh of the display: the next waits for the
  // compositor's word that the last one is being shown, and a buffer free
  // to draw it in.
  return shell_ != nullptr && shell_->Configured() && frame_callback_ == nullptr && buffers_->AnyFree();
}

bool WaylandWindow::Present() {
  WindowPictures& pictures = Pictures();
  const int shown_slot = ShownSlot();
  if (shown_slot < 0 || !pictures.Loaded(shown_slot)) return true;
  const int fraction = Fraction();
  const int scale = fraction != 0 ? 1 : Scale();
  if (shown_slot == screen_slot_ && scale == screen_scale_ && fraction == screen_fraction_) return true;
  ShmBuffer* buffer = nullptr;
  try {
    buffer = buffers_->Free(ClientWidth, ClientHeight, scale, fraction);
  } catch (const std::runtime_error& error) {
    EndProgramSaying(error.what(), 1);
  }
  // Both buffers still on screen or being read: the next release brings it back here.
  if (buffer == nullptr) return false;
  DrawInto(*buffer, shown_slot);
  if (scale != screen_scale_) wl_surface_set_buffer_scale(surface_, scale);
  // At a fractional scale the buffer holds the device pixels and the
  // viewport shows it at the window's size: on the screen, one buffer pixel
  // a device pixel. At a whole scale the buffer scale does that again.
  if (fraction != screen_fraction_) {
    wp_viewport_set_destination(viewport_, fraction != 0 ? ClientWidth : -1, fraction != 0 ? ClientHeight : -1);
  }
  wl_surface_attach(surface_, buffer->Buffer, 0, 0);
  const bool whole = screen_slot_ < 0 || scale != screen_scale_ || fraction != screen_fraction_;
  if (VersionOf(surface_) < WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage(surface_, 0, 0, ClientWidth, ClientHeight);
  } else {
    const BufferRect r =
        whole ? BufferRect{0, 0, buffer->Width, buffer->Height}
              : PictureBufferArea(*buffer, fraction != 0 ? &GridAt(fraction) : nullptr,
                                  pictures.Difference(screen_slot_, shown_slot));
    wl_surface_damage_buffer(surface_, r.X1, r.Y1, r.X2 - r.X1, r.Y2 - r.Y1);
  }
  frame_callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_callback_, &Callbacks::kFrame, this);
  wl_surface_commit(surface_);
  buffer->Busy = true;
  screen_slot_ = shown_slot;
  screen_scale_ = scale;
  screen_fraction_ = fraction;
  pictures.Pace().Sent(shown_slot);
  return true;
}

void WaylandWindow::Pump(WaitLimit until) {
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) EndForLostCompositor(display_);
  }
  // libdecor's plugin may have a connection of its own to wait on (its
  // contract: poll libdecor_get_fd, then libdecor_dispatch).
  libdecor* decor = shell_ != nullptr ? shell_->Decor() : nullptr;
  std::array<pollfd, 2> fds{{{wl_display_get_fd(display_), POLLIN, 0}, {-1, POLLIN, 0}}};
  pollfd& fd = fds[0];
  if (decor != nullptr && libdecor_get_fd(decor) != fd.fd) fds[1].fd = libdecor_get_fd(decor);
  // What is still to go out goes first; a full socket is waited on too.
  if (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(display_);
      EndForLostCompositor(display_);
    }
    fd.events |= POLLOUT;
  }
  const int ready = wait_.Wait(fds, until);
  if ((fd.revents & POLLIN) != 0) {
    if (wl_display_read_events(display_) < 0) EndForLostCompositor(display_);
  } else {
    wl_display_cancel_read(display_);
    if (ready > 0 && (fd.revents & (POLLERR | POLLHUP)) != 0) EndForLostCompositor(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) EndForLostCompositor(display_);
  // What came for libdecor's title bar: read already, or to be read without waiting.
  if (decor != nullptr && libdecor_dispatch(decor, 0) < 0) EndForLostCompositor(display_);
  // A new scale (the window moved to another output) shows the picture again.
  const int fraction = Fraction();
  const int scale = fraction != 0 ? 1 : Scale();
  if (screen_slot_ >= 0 && (scale != screen_scale_ || fraction != screen_fraction_)) Resend();
  // A frame done or a buffer released may let the waiting picture go.
  SendDuePicture();
  wl_display_flush(display_);
}

void WaylandWindow::ServeRead() {
  // What came in since the last read (libdecor may have read it).
  if (wl_display_dispatch_pending(display_) < 0) EndForLostCompositor(display_);
}

void WaylandWindow::ShowThemeArrow(wl_pointer* pointer, std::uint32_t serial) {
  // The cursor theme's arrow at the window's scale, loaded when a pointer
  // first comes, not before the first picture.
  const int scale = Scale();
  if (arrow_theme_ == nullptr || arrow_scale_ != scale) {
    if (arrow_theme_ != nullptr) wl_cursor_theme_destroy(arrow_theme_);
    const char* size = std::getenv("XCURSOR_SIZE");
    const int base = size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : 24;
    arrow_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), base * scale, shm_);
    arrow_scale_ = scale;
    arrow_ = nullptr;
    if (arrow_theme_ != nullptr) {
      arrow_ = wl_cursor_theme_get_cursor(arrow_theme_, "left_ptr");
      if (arrow_ == nullptr) arrow_ = wl_cursor_theme_get_cursor(arrow_theme_, "default");
    }
    if (arrow_surface_ == nullptr) arrow_surface_ = wl_compositor_create_surface(compositor_);
  }
  if (arrow_ == nullptr || arrow_->image_count == 0 || arrow_surface_ == nullptr) return;
  wl_cursor_image* image = arrow_->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  wl_surface_set_buffer_scale(arrow_surface_, scale);
  wl_surface_attach(arrow_surface_, buffer, 0, 0);
  wl_surface_damage(arrow_surface_, 0, 0, static_cast<std::int32_t>(image->width), static_cast<std::int32_t>(image->height));
  wl_surface_commit(arrow_surface_);
  wl_pointer_set_cursor(pointer, serial, arrow_surface_, static_cast<std::int32_t>(image->hotspot_x) / scale,
                        static_cast<std::int32_t>(image->hotspot_y) / scale);
}

void WaylandWindow::TakeDueInput(Clock::time_point now) {
  for (const auto& seat : seats_) seat->TakeRepeats(now);
}

std::optional<ViewerPort::Clock::time_point> WaylandWindow::NextDueInput() const {
  std::optional<Clock::time_point> next;
  for (const auto& seat : seats_) {
    if (const auto repeat = seat->NextRepeat()) next = next ? std::min(*next, *repeat) : *repeat;
  }
  return next;
}

}  // namespace velmo
