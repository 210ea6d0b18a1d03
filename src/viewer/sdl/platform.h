#pragma once

#include <string>

struct SDL_Window;

namespace velmo {

// What the system the SDL window runs on needs around SDL, in a file of its
// own chosen by the build: platform_windows.cpp (X has its own window,
// viewer/x11/, as Wayland has, viewer/wayland/).

// Before SDL starts its video: chooses the display and sets what only this
// system reads. Throws ViewerUnavailable when there is no display at all.
void PrepareVideo();

// The one-line reason for SDL failing to start its video here.
std::string UnreachableDisplay();

// Device pixels a picture pixel on the screen the window opens on, as the
// desktop asks for high-density screens: a whole number, 1 unless asked.
int DesktopScale(SDL_Window* window);

// How often the screen the window is on shows a new picture, in Hz; 0 when
// the display does not say.
double DisplayRefreshHz(SDL_Window* window);

}  // namespace velmo
