#pragma once

#include <X11/Xlib.h>

#include <span>

#include "viewer/common/embedded_icons.h"
#include "viewer/x11/x_atoms.h"

namespace velmo {

// The window's side towards the window manager and the desktop: what they
// read off it, the messages it answers, how it asks to be brought forward.

// Its title, class, fixed size and place, the messages it answers (close,
// ping), its process and type. Throws WindowUnavailable short of memory.
void DescribeWindow(Display* display, Window window, const XAtoms& atoms, int left, int top, int width, int height);

// Asks the desktop to bring the window forward and give it the keyboard,
// as a program the user has just started; `shown`: the window is on screen.
void Activate(Display* display, Window window, const XAtoms& atoms, bool shown);

// Answers the desktop's _NET_WM_PING, if `event` is one: true then.
bool AnswerPing(Display* display, const XEvent& event, const XAtoms& atoms);

// Sets _NET_WM_ICON to every size of the icon.
void OfferIconSizes(Display* display, Window window, const XAtoms& atoms, std::span<const EmbeddedIcon> icons);

}  // namespace velmo
