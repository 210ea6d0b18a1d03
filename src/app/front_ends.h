#pragma once

#include <string_view>
#include <vector>

namespace velmo {

enum class FrontEnd { Wayland, X11 };

// The windows to try, in order (never none; the last one tried gives the
// error line): those of the displays SDL_VIDEODRIVER names ("x11",
// "wayland", comma-separated, as games have it exported) whose display is
// set; else Wayland first when WAYLAND_DISPLAY is set, then X (XWayland in a
// Wayland session) when DISPLAY is. Null for a variable that is not set.
std::vector<FrontEnd> FrontEndOrder(const char* video_driver, const char* wayland_display, const char* x_display);

}  // namespace velmo
