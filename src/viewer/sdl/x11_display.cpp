#include "viewer/sdl/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "viewer/process/process.h"
#include "viewer/sdl/window_system.h"

namespace velmo {
namespace {

// Xlib calls this once the connection has failed and the process must not
// return to it. Nothing can be shown or freed on a dead connection.
int ReportLostDisplay(Display* display) {
  EndProgramSaying(std::string("lost the connection to the display ") + (display != nullptr ? DisplayString(display) : ""),
                   1);
}

// The program's window, once it is open.
Window g_window = 0;

// The window destroyed by another program (a window manager's kill,
// xdotool windowclose) is closed by the desktop: the program ends as if
// closed, saying why it had no say.
[[noreturn]] void EndForClosedWindow() {
  EndProgramSaying("the window was destroyed by another program", 0);
}

// Xlib calls this for a request the server refused. Requests for a window
// that has gone are refused until the program learns it has; anything
// else ends the program as Xlib's own handler would, in the program's words.
int ReportRefusedRequest(Display* display, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == g_window) {
    EndForClosedWindow();
  }
  char reason[160];
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  EndProgramSaying(std::string("the display ") + DisplayString(display) + " refused a request (" + reason + ")", 1);
}

// Sees SDL's copies of X events as they are queued.
int WatchForDestroyedWindow(void*, SDL_Event* event) {
  if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_window) EndForClosedWindow();
  }
  return 1;
}

}  // namespace

std::string ChooseDrawableVisual() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "the X display cannot be reached";
  const int screen = DefaultScreen(display);
  XVisualInfo info;
  std::string reason;
  if (XMatchVisualInfo(display, screen, 24, TrueColor, &info) != 0 ||
      XMatchVisualInfo(display, screen, 32, TrueColor, &info) != 0) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", info.visualid);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
  } else {
    reason = "the X screen has " + std::to_string(DefaultDepth(display, screen)) +
             "-bit colour and no 24- or 32-bit TrueColor visual to draw the pictures in";
  }
  XCloseDisplay(display);
  return reason;
}

void EndProgramOnLostDisplay() { XSetIOErrorHandler(ReportLostDisplay); }

void EndProgramOnDestroyedWindow(SDL_Window* window) {
  const auto info = WindowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return;
  g_window = info->info.x11.window;
  XSetErrorHandler(ReportRefusedRequest);
  // A window that goes while nothing is drawn in it (paused) draws no
  // refusal: its DestroyNotify tells. SDL passes X events on only as a whole.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(WatchForDestroyedWindow, nullptr);
}

void SkipCrossingNotices(SDL_Window* window) {
  const auto info = WindowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info->info.x11.display, info->info.x11.window, &attributes)) return;
  constexpr long kCrossingNotices = EnterWindowMask | LeaveWindowMask | KeymapStateMask;
  XSelectInput(info->info.x11.display, info->info.x11.window, attributes.your_event_mask & ~kCrossingNotices);
}

bool OfferIconSizes(SDL_Window* window, std::span<const EmbeddedIcon> icons) {
  const auto info = WindowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return false;
  // Each size: width, height, then one 0xAARRGGBB value per pixel. Xlib takes
  // 32-bit property items as longs, whatever the width of a long.
  std::vector<unsigned long> data;
  for (const EmbeddedIcon& icon : icons) {
    data.push_back(static_cast<unsigned long>(icon.Size));
    data.push_back(static_cast<unsigned long>(icon.Size));
    for (std::size_t i = 0; i + 3 < icon.Rgba.size(); i += 4) {
      data.push_back(static_cast<unsigned long>(icon.Rgba[i + 3]) << 24 |
                     static_cast<unsigned long>(icon.Rgba[i]) << 16 |
                     static_cast<unsigned long>(icon.Rgba[i + 1]) << 8 | icon.Rgba[i + 2]);
    }
  }
  Display* display = info->info.x11.display;
  XChangeProperty(display, info->info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  return true;
}

std::string XResources(SDL_Window* window) {
  const auto info = WindowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return {};
  const char* resources = XResourceManagerString(info->info.x11.display);
  return resources != nullptr ? resources : "";
}

double RefreshRateHz(SDL_Window* window) {
  const auto info = WindowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return 0;
  Display* display = info->info.x11.display;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // 1.3 reads the current set-up without probing the outputs (which takes
  // tens of milliseconds and may flicker the screen).
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 103) {
    return 0;
  }
  const Window root = DefaultRootWindow(display);
  int centre_x = 0, centre_y = 0;
  Window child = 0;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  XTranslateCoordinates(display, info->info.x11.window, root, width / 2, height / 2, &centre_x, &centre_y, &child);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return 0;
  double fastest = 0, under_centre = 0;
  for (int c = 0; c < resources->ncrtc; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
    if (crtc == nullptr) continue;
    for (int m = 0; m < resources->nmode && crtc->mode != None; ++m) {
      const XRRModeInfo& mode = resources->modes[m];
      if (mode.id != crtc->mode) continue;
      double lines = mode.vTotal;
      if (mode.modeFlags & RR_DoubleScan) lines *= 2;
      if (mode.modeFlags & RR_Interlace) lines /= 2;
      const double pixels = static_cast<double>(mode.hTotal) * lines;
      const double hz = pixels > 0 ? static_cast<double>(mode.dotClock) / pixels : 0;
      fastest = std::max(fastest, hz);
      if (centre_x >= crtc->x && centre_y >= crtc->y && centre_x < crtc->x + static_cast<int>(crtc->width) &&
          centre_y < crtc->y + static_cast<int>(crtc->height)) {
        under_centre = hz;
      }
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return under_centre > 0 ? under_centre : fastest;
}

bool PutFirstPicture(SDL_Window* window, int width, int height, const DrawRows& draw) {
  const auto info = WindowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return false;
  Display* display = info->info.x11.display;
  const Window x_window = info->info.x11.window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, x_window, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  // SDL takes a DirectColor visual where there is one, its colour map an
  // identity ramp: the same pixel values as TrueColor's.
  const bool true_or_direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
  if (attributes.depth != 24 || !true_or_direct || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF || ImageByteOrder(display) != LSBFirst) {
    return false;
  }
  // A band at a time: a small buffer, soon in memory, instead of a whole
  // picture's worth of new pages. An even number of rows, so that each band
  // of the picture starts on a whole chroma sample.
  constexpr int kBandRows = 64;
  const int pitch = width * 4;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(pitch) * kBandRows);
  XImage* image = XCreateImage(display, attributes.visual, 24, ZPixmap, 0, reinterpret_cast<char*>(band.data()),
                               static_cast<unsigned>(width), kBandRows, 32, pitch);
  if (image == nullptr) return false;
  if (image->bits_per_pixel != 32) {
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  const GC gc = DefaultGC(display, DefaultScreen(display));
  for (int row = 0; row < height; row += kBandRows) {
    const int rows = std::min(kBandRows, height - row);
    draw(band.data(), pitch, row, rows);
    XPutImage(display, x_window, gc, image, 0, 0, 0, row, static_cast<unsigned>(width), static_cast<unsigned>(rows));
  }
  // The bytes are the vector's, not Xlib's to free.
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(display);
  return true;
}

}  // namespace velmo
