#include "viewer/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace velmo {
namespace {

// Xlib calls this once the connection has failed and the process must not
// return to it. Nothing can be shown or freed on a dead connection, so the
// program leaves at once: no destructors, no exit handlers.
int ReportLostDisplay(Display* display) {
  char line[256];
  const int length = std::snprintf(line, sizeof line, "velmo: lost the connection to the display %s\n",
                                   display != nullptr ? DisplayString(display) : "");
  if (length > 0) {
    const auto size = static_cast<std::size_t>(length) < sizeof line ? length : sizeof line - 1;
    [[maybe_unused]] const auto written = write(STDERR_FILENO, line, static_cast<std::size_t>(size));
  }
  _exit(1);
}

}  // namespace

void EndProgramOnLostDisplay() { XSetIOErrorHandler(ReportLostDisplay); }

void SkipCrossingNotices(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
  constexpr long kCrossingNotices = EnterWindowMask | LeaveWindowMask | KeymapStateMask;
  XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask & ~kCrossingNotices);
}

}  // namespace velmo
