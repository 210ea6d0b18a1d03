#include "kit/wayland/fake_touch.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace velmo::testkit {
namespace {

std::string ValueOf(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return {};
}

}  // namespace

struct FakeTouch::Callbacks {
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto& touch = *static_cast<FakeTouch*>(data);
    // Touches came with version 2.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || version < 2) return;
    touch.input_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 2u)));
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistry{.global = Global, .global_remove = GlobalRemove};
};

FakeTouch::FakeTouch(const NestedCompositor& compositor) {
  // The socket by its whole path: this process's own XDG_RUNTIME_DIR is not the compositor's.
  const auto env = compositor.ClientEnvironment();
  const std::string socket = ValueOf(env, "XDG_RUNTIME_DIR") + "/" + ValueOf(env, "WAYLAND_DISPLAY");
  display_ = wl_display_connect(socket.c_str());
  if (display_ == nullptr) return;
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &Callbacks::kRegistry, this);
  wl_display_roundtrip(display_);
  // KWin asks the person, unless its permission checks are off.
  if (input_ != nullptr) org_kde_kwin_fake_input_authenticate(input_, "velmo tests", "touches for the window tests");
  Sync();
}

FakeTouch::~FakeTouch() {
  if (input_ != nullptr) org_kde_kwin_fake_input_destroy(input_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

void FakeTouch::SendFrame() {
  org_kde_kwin_fake_input_touch_frame(input_);
  wl_display_flush(display_);
}

void FakeTouch::Down(std::uint32_t id, double x, double y) {
  org_kde_kwin_fake_input_touch_down(input_, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
  SendFrame();
}

void FakeTouch::Motion(std::uint32_t id, double x, double y) {
  org_kde_kwin_fake_input_touch_motion(input_, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
  SendFrame();
}

void FakeTouch::Up(std::uint32_t id) {
  org_kde_kwin_fake_input_touch_up(input_, id);
  SendFrame();
}

void FakeTouch::Cancel() {
  org_kde_kwin_fake_input_touch_cancel(input_);
  SendFrame();
}

bool FakeTouch::Sync() { return display_ != nullptr && wl_display_roundtrip(display_) >= 0; }

}  // namespace velmo::testkit
