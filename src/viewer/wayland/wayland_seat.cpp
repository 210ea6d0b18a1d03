#include "viewer/wayland/wayland_seat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>


#include "process/process.h"
#include "viewer/wayland/proxy_version.h"
#ifdef VELMO_CURSOR_SHAPE
#include "cursor-shape-v1-client-protocol.h"
#endif

// The listeners name the members they handle and leave the rest null: each
// libwayland release adds members for events of versions not bound here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmo {

struct WaylandSeat::Callbacks {
  static WaylandSeat& Of(void* data) { return *static_cast<WaylandSeat*>(data); }

  static void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    Of(data).SetCapabilities(capabilities);
  }
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat{.capabilities = Capabilities, .name = SeatName};

  // --- Pointer: reports gathered until the compositor's frame event ---
  // Before version 5 each report stands alone.
  static void EndOfReport(WaylandSeat& s) {
    if (VersionOf(s.pointer_) < WL_POINTER_FRAME_SINCE_VERSION) s.TakePointerFrame();
  }
  static void PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                           wl_fixed_t y) {
    WaylandSeat& s = Of(data);
    const bool on_picture = surface != nullptr && surface == s.owner_.PictureSurface();
    s.reports_.Enter(on_picture, wl_fixed_to_double(x), wl_fixed_to_double(y));
    if (on_picture) s.ShowArrow(serial);
    EndOfReport(s);
  }
  static void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    WaylandSeat& s = Of(data);
    s.reports_.Leave();
    EndOfReport(s);
  }
  static void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WaylandSeat& s = Of(data);
    s.reports_.Motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
    EndOfReport(s);
  }
  static void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                            std::uint32_t state) {
    WaylandSeat& s = Of(data);
    s.reports_.Button(button, state == WL_POINTER_BUTTON_STATE_PRESSED, time);
    EndOfReport(s);
  }
  static void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void PointerFrame(void* data, wl_pointer*) { Of(data).TakePointerFrame(); }
  static void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static constexpr wl_pointer_listener kPointer{.enter = PointerEnter,
                                                .leave = PointerLeave,
                                                .motion = PointerMotion,
                                                .button = PointerButton,
                                                .axis = PointerAxis,
                                                .frame = PointerFrame,
                                                .axis_source = PointerAxisSource,
                                                .axis_stop = PointerAxisStop,
                                                .axis_discrete = PointerAxisDiscrete};

  // --- Touch: the first finger on the picture is the pointer ---
  static void TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t time, wl_surface* surface,
                        std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
    WaylandSeat& s = Of(data);
    const bool on_picture = surface != nullptr && surface == s.owner_.PictureSurface();
    s.touches_.Down(id, on_picture, wl_fixed_to_double(x), wl_fixed_to_double(y), time);
  }
  static void TouchUp(void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
    Of(data).touches_.Up(id);
  }
  static void TouchMotion(void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
    Of(data).touches_.Motion(id, wl_fixed_to_double(x), wl_fixed_to_double(y));
  }
  static void TouchFrame(void* data, wl_touch*) { Of(data).TakeTouchFrame(); }
  static void TouchCancel(void* data, wl_touch*) { Of(data).touches_.Cancel(); }
  static void TouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
  static void TouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}
  static constexpr wl_touch_listener kTouch{.down = TouchDown,
                                            .up = TouchUp,
                                            .motion = TouchMotion,
                                            .frame = TouchFrame,
                                            .cancel = TouchCancel,
                                            .shape = TouchShape,
                                            .orientation = TouchOrientation};

  // --- Keyboard ---
  // A keymap that cannot be read or compiled leaves the last good one in
  // use, and says so once: the keys would otherwise stop without a word.
  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    bool taken = false;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (text != MAP_FAILED) {
        taken = Of(data).keys_->SetKeymap(static_cast<const char*>(text), size);
        munmap(text, size);
      }
    }
    close(fd);
    if (!taken) {
      ReportError("the compositor's keymap cannot be used; the keys keep the keymap they had");
    }
  }
  static void KeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) { Of(data).keys_->Leave(); }
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    WaylandSeat& s = Of(data);
    s.keys_->Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, Clock::now(), s.owner_.Queue());
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                        std::uint32_t locked, std::uint32_t group) {
    Of(data).keys_->SetModifiers(depressed, latched, locked, group);
  }
  static void RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    Of(data).keys_->SetRepeat(rate, delay);
  }
  static constexpr wl_keyboard_listener kKeyboard{.keymap = Keymap,
                                                  .enter = KeyboardEnter,
                                                  .leave = KeyboardLeave,
                                                  .key = Key,
                                                  .modifiers = Modifiers,
                                                  .repeat_info = RepeatInfo};
};

WaylandSeat::WaylandSeat(wl_seat* seat, std::uint32_t name, SeatOwner& owner)
    : seat_(seat), name_(name), owner_(owner) {
  wl_seat_add_listener(seat_, &Callbacks::kSeat, this);
}

WaylandSeat::~WaylandSeat() {
  DropPointer();
  DropKeyboard();
  DropTouch();
  if (VersionOf(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(seat_);
  } else {
    wl_seat_destroy(seat_);
  }
}

void WaylandSeat::SetCapabilities(std::uint32_t capabilities) {
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
  if (pointer && pointer_ == nullptr) TakePointer();
  if (!pointer && pointer_ != nullptr) DropPointer();
  if (keyboard && keyboard_ == nullptr) TakeKeyboard();
  if (!keyboard && keyboard_ != nullptr) DropKeyboard();
  if (touch && touch_ == nullptr) TakeTouch();
  if (!touch && touch_ != nullptr) DropTouch();
}

void WaylandSeat::TakePointer() {
  pointer_ = wl_seat_get_pointer(seat_);
  wl_pointer_add_listener(pointer_, &Callbacks::kPointer, this);
}

void WaylandSeat::DropPointer() {
  if (pointer_ == nullptr) return;
#ifdef VELMO_CURSOR_SHAPE
  if (shape_device_ != nullptr) wp_cursor_shape_device_v1_destroy(shape_device_);
#endif
  shape_device_ = nullptr;
  if (VersionOf(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(pointer_);
  } else {
    wl_pointer_destroy(pointer_);
  }
  pointer_ = nullptr;
  // A press in progress, and the reports of an unfinished frame, went with it.
  reports_ = {};
}

void WaylandSeat::TakeKeyboard() {
  // A new keyboard brings its own keymap and repeat rate.
  keys_.emplace();
  keyboard_ = wl_seat_get_keyboard(seat_);
  wl_keyboard_add_listener(keyboard_, &Callbacks::kKeyboard, this);
}

void WaylandSeat::DropKeyboard() {
  if (keyboard_ == nullptr) return;
  if (VersionOf(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard_);
  } else {
    wl_keyboard_destroy(keyboard_);
  }
  keyboard_ = nullptr;
  // The keys held on it, and their repeat, went with it.
  keys_.reset();
}

void WaylandSeat::TakeTouch() {
  touch_ = wl_seat_get_touch(seat_);
  wl_touch_add_listener(touch_, &Callbacks::kTouch, this);
}

void WaylandSeat::DropTouch() {
  if (touch_ == nullptr) return;
  if (VersionOf(touch_) >= WL_TOUCH_RELEASE_SINCE_VERSION) {
    wl_touch_release(touch_);
  } else {
    wl_touch_destroy(touch_);
  }
  touch_ = nullptr;
  // A finger down, and the reports of an unfinished frame, went with it.
  touches_ = {};
}

std::optional<WaylandSeat::Clock::time_point> WaylandSeat::NextRepeat() const {
  if (!keys_) return std::nullopt;
  return keys_->NextRepeat();
}

void WaylandSeat::TakeRepeats(Clock::time_point now) {
  if (keys_) keys_->Repeat(now, owner_.Queue());
}

void WaylandSeat::TakePointerFrame() { reports_.Frame(owner_.Rules(), owner_.Queue()); }

void WaylandSeat::TakeTouchFrame() { touches_.Frame(owner_.Rules(), owner_.Queue()); }

void WaylandSeat::ShowArrow(std::uint32_t serial) {
  // Wayland leaves the pointer's look over a window to its client: the
  // desktop's usual arrow, by name where the compositor offers cursor
  // shapes (it draws its own theme's, at the output's scale), else the
  // window draws the cursor theme's.
#ifdef VELMO_CURSOR_SHAPE
  if (wp_cursor_shape_manager_v1* shapes = owner_.CursorShapes(); shapes != nullptr) {
    if (shape_device_ == nullptr) shape_device_ = wp_cursor_shape_manager_v1_get_pointer(shapes, pointer_);
    wp_cursor_shape_device_v1_set_shape(shape_device_, serial, WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT);
    return;
  }
#endif
  owner_.ShowThemeArrow(pointer_, serial);
}

}  // namespace velmo
