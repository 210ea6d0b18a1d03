#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/wayland/nested_compositor.h"

namespace velmo::testkit {

// A compositor seen through a pass-through of its Wayland connections, in
// which a test can take a seat's keyboard, pointer or touch screen away and
// give it back, as unplugging a keyboard (a Bluetooth one asleep, a KVM
// switch) does: the seats say they have lost the device, and the device objects the client
// holds fall silent, as the compositor's would for a device that is gone.
// Everything else passes unchanged, in order, file descriptors included.
class SeatProxy final : public NestedCompositor {
 public:
  // Listens for clients at a socket of its own; connects each to `compositor`.
  explicit SeatProxy(const NestedCompositor& compositor);
  ~SeatProxy() override;
  SeatProxy(const SeatProxy&) = delete;
  SeatProxy& operator=(const SeatProxy&) = delete;

  std::string Name() const override { return compositor_.Name(); }
  // The compositor's, with WAYLAND_DISPLAY naming the proxy's socket.
  std::vector<std::string> ClientEnvironment() const override;
  pid_t Pid() const override { return compositor_.Pid(); }
  XWindowId OutputWindow() const override { return compositor_.OutputWindow(); }
  std::optional<RunAs> ClientUser() const override { return compositor_.ClientUser(); }
  std::string ClientFolder() const override { return compositor_.ClientFolder(); }
  bool CloseFocusedWindow() const override { return compositor_.CloseFocusedWindow(); }

  // Every seat of every client now has only the `capabilities` (wl_seat
  // bits) of those the compositor gives it; the devices taken away fall
  // silent. RestoreCapabilities gives back what the compositor gives.
  void LimitCapabilities(std::uint32_t capabilities);
  void RestoreCapabilities();

  // Waits until every device the client held that fell silent has been
  // released (or destroyed) by it; false if that does not happen in time.
  bool WaitForReleases(std::chrono::milliseconds timeout);
  // Waits until each of the client's seats has a live keyboard, pointer and
  // touch screen (asked for since the last change, or never taken away),
  // where the seat now offers them; false if the client does not ask in time.
  bool WaitForDevices(std::chrono::milliseconds timeout);

 private:
  struct State;
  const NestedCompositor& compositor_;
  std::unique_ptr<State> state_;
};

}  // namespace velmo::testkit
