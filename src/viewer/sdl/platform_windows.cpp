#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "window_rules/desktop_scale.h"
#include "viewer/sdl/platform.h"
#include "viewer/sdl/window_system.h"

namespace velmo {

void PrepareVideo() {
  // main is the program's own (SDL_MAIN_HANDLED): no SDL2main wrapper.
  SDL_SetMainReady();
  // Nothing more to choose: Windows has one display driver. The window's
  // client area is 1018 x 736 device pixels on every screen scale, as the
  // manifest makes the program per-monitor DPI aware: Windows never
  // stretches the picture.
}

std::string UnreachableDisplay() {
  return std::string("cannot start the window system's video (") + SDL_GetError() + ")";
}

int DesktopScale(SDL_Window* window) {
  // The monitor's own density, as the program is per-monitor DPI aware:
  // GetDpiForWindow (Windows 10 1607 on) where the system has it, looked up
  // so that older systems still start the program; else what SDL reads.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto get_dpi = user32 != nullptr ? reinterpret_cast<GetDpiForWindowFunction>(
                                               reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                                         : nullptr;
  if (const auto info = get_dpi != nullptr ? WindowSystemInfo(window, SDL_SYSWM_WINDOWS) : std::nullopt) {
    if (const UINT dpi = get_dpi(info->info.win.window); dpi > 0) return IntegerScaleForDpi(dpi);
  }
  float diagonal = 0, across = 0, down = 0;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, &across, &down) != 0) return 1;
  return IntegerScaleForDpi(across);
}

double DisplayRefreshHz(SDL_Window* window) {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace velmo
