#pragma once

#include <span>
#include <string>

#include "viewer/sdl/embedded_icons.h"
#include "viewer/sdl/platform.h"

struct SDL_Window;

namespace velmo {

// The few things the program asks of the X display directly, beneath SDL.

// Makes the loss of the X display (server stopped, connection cut) end the
// program at once with one line on stderr and status 1, instead of Xlib's
// default message and exit, which runs exit handlers against a dead
// connection.
void EndProgramOnLostDisplay();

// For an X screen whose own visual SDL cannot draw in (30-bit deep colour,
// 8-bit), has SDL open the window with a TrueColor visual of 24 or 32 bits
// that the screen also offers; the X server converts on the way to the
// screen. Empty on success, else why the screen cannot show the pictures.
std::string ChooseDrawableVisual();

// Makes the window's destruction by another program (a window manager's
// kill, xdotool windowclose) end the program as a close does, status 0, with
// one line on stderr, instead of Xlib's default message for the requests
// that then fail, and status 1. Any other request the server refuses ends
// it with one line and status 1. Does nothing for a window not on X.
void EndProgramOnDestroyedWindow(SDL_Window* window);

// Stops the crossing and keymap notices X sends as the pointer enters and
// leaves the window. SDL answers each one with round trips to the server (it
// re-reads the keyboard and releases a keyboard grab it never took), so a
// pointer crossing the window edge again and again stalled the program while
// input piled up in memory. Nothing is lost: pointer moves arrive as motion
// events, and focus changes still bring SDL the keyboard state. Does nothing
// for a window not on X.
void SkipCrossingNotices(SDL_Window* window);

// Offers the window manager the icon in all its sizes at once (_NET_WM_ICON),
// so the task bar and the window switcher each take the one drawn for their
// size instead of scaling the single picture SDL would give. False for a
// window not on X.
bool OfferIconSizes(SDL_Window* window, std::span<const EmbeddedIcon> icons);

// The X resources the display's RESOURCE_MANAGER held when SDL connected
// (Xft.dpi among them); empty for a window not on X or without any.
std::string XResources(SDL_Window* window);

// The refresh rate of the screen (RandR's CRTC) under the window's centre,
// else the fastest one lit; 0 when RandR says nothing (Xvfb) or for a
// window not on X.
double RefreshRateHz(SDL_Window* window);

// platform.h's SendFirstPicture, on X: plain image requests of a band of
// rows at a time, on a visual of 24 bits in 32-bit pixels, B, G, R, unused
// in memory.
bool PutFirstPicture(SDL_Window* window, int width, int height, const DrawRows& draw);

}  // namespace velmo
