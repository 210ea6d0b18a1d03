#pragma once

namespace velmo {

// The caption doubles as the user's help text; its runs of spaces are part of it.
inline constexpr char WindowCaption[] =
    "Velmo   SingleCylinder CylinderWall Disassembly                "
    "Use: SpaceBar + - / * mouse , .      ESC to Quit";
static_assert(sizeof(WindowCaption) - 1 == 111);

// The window's own name, as the page fills it in (its WINDOW_NAME). The
// desktop matches the window to its menu entry by the desktop id instead
// (VELMO_APP_ID, the X class and the Wayland app id).
inline constexpr char WindowName[] = "VelmoSingleCylinderCylinderWall";

}  // namespace velmo
