#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "viewer/embedded_icons.h"
#include "viewer/platform.h"
#include "viewer/viewer_window.h"
#include "viewer/x11_display.h"

namespace velmo {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

}  // namespace

void PrepareVideo() {
  // Only a display a person can see will do: without one SDL would fall back
  // to an invisible off-screen window, and the display libraries it tries on
  // the way print their own complaints. Try just the displays that are named.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 == nullptr && wayland == nullptr) {
    throw ViewerUnavailable("no display to open the window on (DISPLAY is not set)");
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 == nullptr ? "wayland" : wayland == nullptr ? "x11" : "x11,wayland");
  // Display modes matter only for full screen, which the window never uses.
  SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_XVIDMODE, "0");
  // Without a session bus, libdbus would fork dbus-launch to start one, for
  // input-method support that needs a running bus anyway: tens of
  // milliseconds before the first picture. A desktop session names its bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // The commands are plain characters; the locale's compose table (some
  // 6000 lines of key sequences, parsed on every start, a third of SDL's
  // start-up time) cannot make any of them.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // The window's X class is the program's desktop id, as its desktop entry
  // says (StartupWMClass): docks then group the window with its launcher and
  // show the launcher's icon. SDL would take the executable's file name.
  setenv("SDL_VIDEO_X11_WMCLASS", VELMO_APP_ID, 1);
}

std::string UnreachableDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string where = x11 != nullptr ? std::string("DISPLAY=") + x11
                                           : std::string("WAYLAND_DISPLAY=") + (wayland != nullptr ? wayland : "");
  return "cannot reach the display " + where + " to open the window on";
}

void VideoStarted() {
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") EndProgramOnLostDisplay();
}

void AdoptWindow(SDL_Window* window) {
  SkipCrossingNotices(window);
  // The program's icon, for the task bar and the window switcher: every size
  // on X, elsewhere the largest, which the desktop scales.
  const auto icons = EmbeddedIcons();
  if (icons.empty() || OfferIconSizes(window, icons)) return;
  const EmbeddedIcon& largest = icons.back();
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(largest.Rgba.data()), largest.Size, largest.Size, 32, largest.Size * 4,
      SDL_PIXELFORMAT_RGBA32));
  if (surface) SDL_SetWindowIcon(window, surface.get());
}

void EndProgramNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void ReportError(const std::string& line) { std::fprintf(stderr, "velmo: %s\n", line.c_str()); }

}  // namespace velmo
