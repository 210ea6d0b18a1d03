#pragma once

#include <array>
#include <cstdint>

#include "window_rules/picture_scale.h"

namespace velmo {

// One line of the sunken edge around the drawing area: a level or upright
// run of pixels of one grey, both ends included.
struct EdgeLine {
  std::int32_t Grey = 0;
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Darker above and left, lighter below and right, outer line first; later
// lines cover earlier ones. The bottom lines run below the drawing area,
// whose last rows lie below the window: they are never seen.
inline constexpr int EdgeRight = ClientWidth - 1;
inline constexpr int EdgeBottom = SurfaceBorder + DrawingHeight + SurfaceBorder - 1;
inline constexpr std::array<EdgeLine, 8> SunkenEdge{{
    {160, 0, 0, EdgeRight - 1, 0},
    {160, 0, 0, 0, EdgeBottom - 1},
    {105, 1, 1, EdgeRight - 2, 1},
    {105, 1, 1, 1, EdgeBottom - 2},
    {255, 0, EdgeBottom, EdgeRight, EdgeBottom},
    {255, EdgeRight, 0, EdgeRight, EdgeBottom},
    {227, 1, EdgeBottom - 1, EdgeRight - 1, EdgeBottom - 1},
    {227, EdgeRight - 1, 1, EdgeRight - 1, EdgeBottom - 1},
}};

}  // namespace velmo
