#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

namespace velmo {

// What SDL knows of `window` beneath it (the system's own window and
// display), when the window is on `system`; nothing otherwise.
inline std::optional<SDL_SysWMinfo> WindowSystemInfo(SDL_Window* window, SDL_SYSWM_TYPE system) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != system) return std::nullopt;
  return info;
}

}  // namespace velmo
