#pragma once

#include <cstdint>

#include "window_rules/fractional_scale.h"
#include "pictures/yuv_picture.h"
#include "viewer/wayland/shm_buffers.h"

namespace velmo {

// The window drawn into a shared-memory buffer, in the buffer's own pixels:
// at a whole scale each window pixel an exact Scale x Scale block, at a
// fractional one (`grid`, the buffer's Fraction) each device pixel the one
// window pixel under its centre. No filtering either way: the picture stays
// as sharp as at scale 1.

// A rectangle of buffer pixels, [X1, X2) x [Y1, Y2).
struct BufferRect {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The buffer pixels that show window pixels [x1, x2) x [y1, y2) (clipped
// to the window); `grid` is null at a whole scale.
BufferRect BufferArea(const ShmBuffer& buffer, const NearestGrid* grid, int x1, int y1, int x2, int y2);

// The same for `area` of the picture, which sits inside the sunken edge:
// what a new picture damages.
BufferRect PictureBufferArea(const ShmBuffer& buffer, const NearestGrid* grid, const PictureArea& area);

// Draws the sunken edge, later lines over earlier ones as in the window.
void DrawSunkenEdge(ShmBuffer& buffer, const NearestGrid* grid);

// Copies `area` of a picture already in the buffer's pixel format at scale 1
// (`source`, rows `source_pitch` bytes apart, (0, 0) its top-left corner)
// into its place in the buffer.
void DrawPictureArea(const std::uint8_t* source, int source_pitch, const PictureArea& area, ShmBuffer& buffer,
                     const NearestGrid* grid);

}  // namespace velmo
