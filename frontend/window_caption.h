#pragma once

namespace velmo {

// The caption doubles as the user's help text; its runs of spaces are part of it.
inline constexpr char WindowCaption[] =
    "Velmo   SingleCylinder CylinderWall Disassembly                "
    "Use: SpaceBar + - / * mouse , .      ESC to Quit";
static_assert(sizeof(WindowCaption) - 1 == 111);

// Name the desktop knows the window by (its X11 class).
inline constexpr char WindowName[] = "VelmoSingleCylinderCylinderWall";

}  // namespace velmo
