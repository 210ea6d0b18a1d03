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
#include "viewer/embedded_icons.h"
#include "viewer/platform.h"
#include "viewer/viewer_window.h"
#include "viewer/wayland_framebuffer.h"
#include "viewer/x11_display.h"

namespace velmo {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// SDL's display drivers, among `order` (a comma-separated list), whose
// displays are named in the environment.
std::vector<std::string> NamedDrivers(const std::string& order) {
  std::vector<std::string> drivers;
  for (std::size_t begin = 0; begin <= order.size();) {
    const std::size_t end = std::min(order.find(',', begin), order.size());
    const std::string name = order.substr(begin, end - begin);
    const char* display = name == "x11" ? "DISPLAY" : name == "wayland" ? "WAYLAND_DISPLAY" : nullptr;
    if (display != nullptr && std::getenv(display) != nullptr &&
        std::find(drivers.begin(), drivers.end(), name) == drivers.end()) {
      drivers.push_back(name);
    }
    begin = end + 1;
  }
  return drivers;
}

// Gives SDL's keyboard code (Xlib's input method on X, xkbcommon on
// Wayland, which takes no empty file) a compose table without sequences,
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
  // Only a display a person can see will do: without one SDL would fall back
  // to an invisible off-screen window, and the display libraries it tries on
  // the way print their own complaints. Try just the displays that are named:
  // in the order the user chose (SDL_VIDEODRIVER, as games have it), else X
  // first, where the window's place and size are exact, then Wayland.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  std::vector<std::string> drivers = NamedDrivers(chosen != nullptr ? chosen : "");
  if (drivers.empty()) drivers = NamedDrivers("x11,wayland");
  if (drivers.empty()) throw ViewerUnavailable("no display to open the window on (DISPLAY is not set)");
  // SDL's Wayland driver crashes on a compositor without a seat (kiosks,
  // headless ones): there it is not tried at all.
  const auto wayland = std::find(drivers.begin(), drivers.end(), "wayland");
  if (wayland != drivers.end() && FindWaylandSeat() == WaylandSeat::Missing) {
    drivers.erase(wayland);
    if (drivers.empty()) {
      throw ViewerUnavailable("the Wayland compositor at WAYLAND_DISPLAY=" + std::string(std::getenv("WAYLAND_DISPLAY")) +
                              " has no seat (no keyboard or pointer) to steer the window with");
    }
  }
  std::string list;
  for (const std::string& driver : drivers) list += (list.empty() ? "" : ",") + driver;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, list.c_str(), SDL_HINT_OVERRIDE);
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
  // The window's X class and Wayland app id are the program's desktop id, as
  // its desktop entry says (StartupWMClass): docks then group the window
  // with its launcher and show the launcher's icon. SDL would take the
  // executable's file name.
  setenv("SDL_VIDEO_X11_WMCLASS", VELMO_APP_ID, 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", VELMO_APP_ID, 1);
}

std::string UnreachableDisplay() {
  // The display of the driver tried first, as PrepareVideo ordered them.
  const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool wayland = drivers != nullptr && std::string_view(drivers).starts_with("wayland");
  const char* variable = wayland ? "WAYLAND_DISPLAY" : "DISPLAY";
  const char* value = std::getenv(variable);
  return std::string("cannot reach the display ") + variable + "=" + (value != nullptr ? value : "") +
         " to open the window on";
}

void VideoStarted() {
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return;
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

int DesktopScale(SDL_Window* window) {
  // On X as GTK has it: GDK_SCALE first, else the density the desktop sets
  // in Xft.dpi. A Wayland compositor scales its windows itself.
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return 1;
  if (const auto scale = ScaleFromGdkScale(std::getenv("GDK_SCALE"))) return *scale;
  const auto dpi = XftDpiFromResources(XResources(window));
  return dpi ? IntegerScaleForDpi(*dpi) : 1;
}

double DisplayRefreshHz(SDL_Window* window) {
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") return RefreshRateHz(window);
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

void ReachTerminal() {}

void EndProgramNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void ReportError(const std::string& line) { std::fprintf(stderr, "velmo: %s\n", line.c_str()); }

}  // namespace velmo
