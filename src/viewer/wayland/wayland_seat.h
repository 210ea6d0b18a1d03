#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "window_rules/pointer_input.h"
#include "playback/input_event.h"
#include "viewer/wayland/keyboard_input.h"
#include "viewer/wayland/pointer_reports.h"
#include "viewer/wayland/touch_reports.h"

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct wl_touch;
struct wp_cursor_shape_device_v1;
struct wp_cursor_shape_manager_v1;

namespace velmo {

// What a seat needs of the window it steers.
class SeatOwner {
 public:
  // The surface the picture is on: the pointer over any other surface of
  // ours (libdecor's title bar) is not the picture's.
  virtual wl_surface* PictureSurface() const = 0;
  // The compositor's cursor shapes; null where it offers none.
  virtual wp_cursor_shape_manager_v1* CursorShapes() const = 0;
  // Puts the cursor theme's arrow on `pointer`, for compositors that offer
  // no cursor shapes.
  virtual void ShowThemeArrow(wl_pointer* pointer, std::uint32_t serial) = 0;
  // Where the input events go, and the pointer rules every seat shares.
  virtual std::deque<InputEvent>& Queue() = 0;
  virtual PointerRules& Rules() = 0;

 protected:
  ~SeatOwner() = default;
};

// One seat of the compositor and the keyboard, pointer and touch screen it
// has now. A seat's devices come and go (a Bluetooth keyboard asleep, a KVM
// switch, an on-screen keyboard, a touch screen turned off): each one that goes is released with all it held (the
// keys down, their repeat, a press in progress), and each one that comes is
// taken afresh, with its own keymap and repeat rate.
class WaylandSeat {
 public:
  using Clock = KeyboardInput::Clock;

  // Takes `seat`, bound from the global `name`.
  WaylandSeat(wl_seat* seat, std::uint32_t name, SeatOwner& owner);
  ~WaylandSeat();
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;

  std::uint32_t Name() const { return name_; }
  // When the held key types again; nothing when none repeats.
  std::optional<Clock::time_point> NextRepeat() const;
  // Queues the repeats due by `now`.
  void TakeRepeats(Clock::time_point now);

  // The compositor's listeners.
  struct Callbacks;

 private:
  void SetCapabilities(std::uint32_t capabilities);
  void TakePointer();
  void DropPointer();
  void TakeKeyboard();
  void DropKeyboard();
  void TakeTouch();
  void DropTouch();
  // The pointer reports of one frame, as input events.
  void TakePointerFrame();
  void TakeTouchFrame();
  void ShowArrow(std::uint32_t serial);

  wl_seat* seat_;
  std::uint32_t name_;
  SeatOwner& owner_;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_touch* touch_ = nullptr;
  wp_cursor_shape_device_v1* shape_device_ = nullptr;  // the pointer's, once asked for
  std::optional<KeyboardInput> keys_;                  // while the seat has a keyboard
  PointerReports reports_;                             // of the pointer, until its next frame
  TouchReports touches_;                               // of the touch screen, until its next frame
};

}  // namespace velmo
