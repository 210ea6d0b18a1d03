#pragma once

#include <cstdint>
#include <functional>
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

// Once SDL's video runs: what the display needs beneath SDL.
void VideoStarted();

// Once the window is open: what the display needs for it.
void AdoptWindow(SDL_Window* window);

// The program's icon for the window, for the task bar and the window
// switcher: offered once the first picture is on its way, which it would
// otherwise follow to the display (a hundred kilobytes on X).
void OfferIcon(SDL_Window* window);

// Device pixels a picture pixel on the screen the window opens on, as the
// desktop asks for high-density screens: a whole number, 1 unless asked.
int DesktopScale(SDL_Window* window);

// How often the screen the window is on shows a new picture, in Hz; 0 when
// the display does not say.
double DisplayRefreshHz(SDL_Window* window);

// Fills rows `first_row` .. `first_row + rows - 1` of the window's client
// area, `width` pixels each, as B, G, R, unused bytes, rows `pitch` apart.
using DrawRows = std::function<void(std::uint8_t* pixels, int pitch, int first_row, int rows)>;

// Sends the window's first picture, `width` x `height` pixels drawn a band
// of rows at a time by `draw`, straight to the display where it takes those
// pixels as they are. A framebuffer shared with the display costs the
// display a page fault for each of its pages the first time it reads them,
// several times the drawing itself; the next pictures go through it. False
// where the display would need another layout (the picture then goes
// through SDL's framebuffer as all the others do).
bool SendFirstPicture(SDL_Window* window, int width, int height, const DrawRows& draw);

}  // namespace velmo
