#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "window_rules/fractional_scale.h"
#include "window_rules/pointer_input.h"
#include "viewer/common/deadline_wait.h"
#include "viewer/common/native_window.h"
#include "viewer/common/window_unavailable.h"
#include "viewer/wayland/shm_buffers.h"
#include "viewer/wayland/wayland_seat.h"
#include "viewer/wayland/wayland_shell.h"

struct wl_callback;
struct wl_cursor;
struct wl_cursor_theme;
struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct wp_cursor_shape_manager_v1;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

namespace velmo {

// The program's one window as a native Wayland client: the picture unscaled
// (at an output scale of N each picture pixel an exact N x N block; at a
// fractional scale the compositor prefers, in device pixels by nearest
// sampling) inside the sunken edge, in shared-memory buffers drawn only when
// the compositor can show a new picture; the title bar the compositor's own where it draws
// one (xdg-decoration, the window then an xdg-shell toplevel of its own),
// libdecor's where it does not.
class WaylandWindow final : public NativeWindow, private SeatOwner {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names and opens the window.
  // Throws WindowUnavailable with a one-line reason.
  WaylandWindow();
  ~WaylandWindow() override;

  // What the compositor and libdecor call back; public for their C listeners.
  struct Callbacks;

 private:
  // NativeWindow's steps. The compositor says when it can show another
  // picture (the last one's frame done, a buffer free): no refresh kept by
  // the clock. Key repeats are the window's own, due by the clock.
  void Pump(WaitLimit until) override;
  void ServeRead() override;
  bool CanTakePicture() const override;
  std::optional<Clock::time_point> NextRefresh() const override { return std::nullopt; }
  bool Present() override;
  void TakeDueInput(Clock::time_point now) override;
  std::optional<Clock::time_point> NextDueInput() const override;

  // Connects and opens the window; Close takes down whatever of it exists.
  void Open();
  void Close();
  // The window's surface, with what tells its fractional scale where the
  // compositor offers that; DropSurface takes them down.
  void MakeSurface();
  void DropSurface();
  // Pumps until the shell has the window placed, or gives up.
  void AwaitPlacing(bool or_client_side);
  // Draws frame 0 into a buffer ahead of its showing.
  void DrawFirstPicture();
  void DrawInto(ShmBuffer& buffer, int slot);
  int Scale() const;
  // The fractional scale (120ths) to draw device pixels at; 0 where the
  // window is drawn at the whole scale Scale() gives.
  int Fraction() const;
  // Which window pixel each device column and row shows at `fraction`.
  const NearestGrid& GridAt(int fraction);
  // What the seats need of the window.
  wl_surface* PictureSurface() const override { return surface_; }
  wp_cursor_shape_manager_v1* CursorShapes() const override { return cursor_shapes_; }
  void ShowThemeArrow(wl_pointer* pointer, std::uint32_t serial) override;
  std::deque<InputEvent>& Queue() override { return NativeWindow::Queue(); }
  PointerRules& Rules() override { return pointer_rules_; }

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  // Every seat, each with the keyboard and pointer it has now: the
  // compositor may add and remove seats and their devices at any time.
  std::vector<std::unique_ptr<WaylandSeat>> seats_;
  std::map<wl_output*, int> output_scales_;  // every output, by its scale
  std::map<std::uint32_t, wl_output*> output_names_;  // by their global names
  std::set<wl_output*> entered_;              // the outputs the window is on
  wl_surface* surface_ = nullptr;
  // Offered by compositors that scale outputs by fractions: together they
  // let the window be drawn in device pixels. Bound where offered.
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fraction_manager_ = nullptr;
  wp_viewport* viewport_ = nullptr;             // the surface's, where both are offered
  wp_fractional_scale_v1* fractional_scale_ = nullptr;
  int preferred_scale_ = 0;                     // 120ths, as the compositor last said; 0 before
  std::optional<NearestGrid> grid_;             // at the fractional scale last drawn at
  // The window among the desktop's: under whose title bar.
  std::unique_ptr<WaylandShell> shell_;
  std::unique_ptr<ShmBuffers> buffers_;
  wl_callback* frame_callback_ = nullptr;  // the compositor is not yet ready for another picture
  int screen_slot_ = -1;                   // the picture last sent to the compositor
  int screen_scale_ = 0;                   // and the scale it was sent at
  int screen_fraction_ = 0;                // or the fractional one (120ths), 0 at a whole scale
  DeadlineWait wait_;

  PointerRules pointer_rules_;
  // Where the compositor offers cursor shapes: the arrow by name, no theme.
  wp_cursor_shape_manager_v1* cursor_shapes_ = nullptr;
  wl_cursor_theme* arrow_theme_ = nullptr;
  wl_cursor* arrow_ = nullptr;
  wl_surface* arrow_surface_ = nullptr;
  int arrow_scale_ = 0;
};

}  // namespace velmo
