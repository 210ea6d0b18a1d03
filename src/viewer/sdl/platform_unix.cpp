#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/desktop_scale.h"
#include "viewer/sdl/embedded_icons.h"
#include "viewer/sdl/platform.h"
#include "viewer/sdl/sdl_surface.h"
#include "viewer/sdl/viewer_window.h"
#include "viewer/sdl/x11_display.h"

namespace velmo {
namespace {

// Gives SDL's keyboard code (Xlib's input method) a compose table without sequences,
// unless the user names one: a file of the process's own with one comment.
void SkipComposeTable() {
  if (std::getenv("XCOMPOSEFILE") != nullptr) return;
  const int fd = memfd_create("velmo-compose", MFD_CLOEXEC);
  if (fd < 0) return;
  constexpr std::string_view kNoSequences = "# no compose sequences\n";
  if (write(fd, kNoSequences.data(), kNoSequences.size()) != static_cast<ssize_t>(kNoSequences.size())) {
    close(fd);
    return;
  }
  // Kept open for the program's life: the name below reaches it only so.
  setenv("XCOMPOSEFILE", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 0);
}

}  // namespace

void PrepareVideo() {
  // SDL's window is the X one; on Wayland the program has its own
  // (viewer/wayland/). Only a display a person can see will do: without one SDL
  // would fall back to an invisible off-screen window. With the driver
  // pinned here, the rest of this file can take X for granted.
  if (std::getenv("DISPLAY") == nullptr) throw ViewerUnavailable("no display to open the window on (DISPLAY is not set)");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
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
  SkipComposeTable();
  // The window's X class is the program's desktop id, as its desktop entry
  // says (StartupWMClass): docks then group the window with its launcher and
  // show the launcher's icon. SDL would take the executable's file name.
  setenv("SDL_VIDEO_X11_WMCLASS", VELMO_APP_ID, 1);
}

std::string UnreachableDisplay() {
  const char* value = std::getenv("DISPLAY");
  return std::string("cannot reach the display DISPLAY=") + (value != nullptr ? value : "") + " to open the window on";
}

void VideoStarted() {
  EndProgramOnLostDisplay();
  // SDL knows no pixel layout for some screens' own visual (30-bit deep
  // colour, 8-bit).
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.format == SDL_PIXELFORMAT_UNKNOWN) {
    if (const std::string why = ChooseDrawableVisual(); !why.empty()) {
      SDL_Quit();
      throw ViewerUnavailable("cannot show the pictures: " + why);
    }
  }
}

void AdoptWindow(SDL_Window* window) {
  SkipCrossingNotices(window);
  EndProgramOnDestroyedWindow(window);
}

void OfferIcon(SDL_Window* window) {
  // Every size on X, elsewhere the largest, which the desktop scales.
  const auto icons = EmbeddedIcons();
  if (icons.empty() || OfferIconSizes(window, icons)) return;
  const EmbeddedIcon& largest = icons.back();
  OwnedSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(largest.Rgba.data()), largest.Size, largest.Size, 32, largest.Size * 4,
      SDL_PIXELFORMAT_RGBA32));
  if (surface) SDL_SetWindowIcon(window, surface.get());
}

int DesktopScale(SDL_Window* window) {
  // As GTK has it on X: GDK_SCALE first, else the density the desktop sets
  // in Xft.dpi.
  if (const auto scale = ScaleFromGdkScale(std::getenv("GDK_SCALE"))) return *scale;
  const auto dpi = XftDpiFromResources(XResources(window));
  return dpi ? IntegerScaleForDpi(*dpi) : 1;
}

double DisplayRefreshHz(SDL_Window* window) { return RefreshRateHz(window); }

bool SendFirstPicture(SDL_Window* window, int width, int height, const DrawRows& draw) {
  return PutFirstPicture(window, width, height, draw);
}

}  // namespace velmo
