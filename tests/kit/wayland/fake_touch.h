#pragma once

#include <cstdint>
#include <string>

#include "kit/wayland/nested_compositor.h"

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace velmo::testkit {

// A touch screen for a compositor that offers KDE's fake input
// (org_kde_kwin_fake_input: KWin started with its permission checks off):
// fingers put down, moved and lifted at points of the compositor's output,
// which the compositor hands to the surface under them as wl_touch events.
class FakeTouch {
 public:
  // Connects to `compositor`; Available() says whether it offers fake touches.
  explicit FakeTouch(const NestedCompositor& compositor);
  ~FakeTouch();
  FakeTouch(const FakeTouch&) = delete;
  FakeTouch& operator=(const FakeTouch&) = delete;

  bool Available() const { return input_ != nullptr; }

  // Finger `id` at output point (x, y), in logical pixels. Each report is
  // its own frame, sent at once.
  void Down(std::uint32_t id, double x, double y);
  void Motion(std::uint32_t id, double x, double y);
  void Up(std::uint32_t id);
  // The compositor takes back every finger down: the clients hear `cancel`.
  void Cancel();
  // Waits until the compositor has taken every report sent; false if the
  // connection failed.
  bool Sync();

  struct Callbacks;

 private:
  void SendFrame();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_kwin_fake_input* input_ = nullptr;
};

}  // namespace velmo::testkit
