#pragma once

#include <X11/Xlib.h>

namespace velmo {

// The atoms the window and the desktop speak by: one table, each row its
// member's name and the atom's, so the struct and the names to intern
// cannot fall out of step.
#define VELMO_X_ATOMS(ATOM)                              \
  ATOM(Protocols, "WM_PROTOCOLS")                        \
  ATOM(DeleteWindow, "WM_DELETE_WINDOW")                 \
  ATOM(Ping, "_NET_WM_PING")                             \
  ATOM(Utf8String, "UTF8_STRING")                        \
  ATOM(Name, "_NET_WM_NAME")                             \
  ATOM(IconName, "_NET_WM_ICON_NAME")                    \
  ATOM(Pid, "_NET_WM_PID")                               \
  ATOM(WindowType, "_NET_WM_WINDOW_TYPE")                \
  ATOM(WindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL")   \
  ATOM(WorkArea, "_NET_WORKAREA")                        \
  ATOM(CurrentDesktop, "_NET_CURRENT_DESKTOP")           \
  ATOM(SupportingWmCheck, "_NET_SUPPORTING_WM_CHECK")    \
  ATOM(ActiveWindow, "_NET_ACTIVE_WINDOW")               \
  ATOM(Icon, "_NET_WM_ICON")

struct XAtoms {
#define VELMO_X_ATOM_MEMBER(member, name) Atom member = None;
  VELMO_X_ATOMS(VELMO_X_ATOM_MEMBER)
#undef VELMO_X_ATOM_MEMBER
};

// Every atom of the table, interned together: one round trip to the
// display instead of one each.
XAtoms InternAtoms(Display* display);

}  // namespace velmo
