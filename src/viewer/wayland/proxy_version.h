#pragma once

#include <wayland-client.h>

#include <cstdint>

namespace velmo {

// The interface version an object of the compositor's was made at: what
// requests it takes and events it sends.
template <class Proxy>
std::uint32_t VersionOf(Proxy* proxy) {
  return wl_proxy_get_version(reinterpret_cast<wl_proxy*>(proxy));
}

}  // namespace velmo
