#include "viewer/wayland/buffer_drawing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "window_rules/picture_scale.h"
#include "window_rules/pixel_blocks.h"
#include "window_rules/sunken_edge.h"

namespace velmo {
namespace {

constexpr int kPixelBytes = 4;  // XRGB8888

// Pixels of a shared-memory buffer: XRGB8888, one 32-bit word each.
std::uint32_t Grey(int level) {
  const auto g = static_cast<std::uint32_t>(level);
  return 0xFF000000u | g << 16 | g << 8 | g;
}

std::uint8_t* PixelAt(const ShmBuffer& buffer, int x, int y) {
  return buffer.Pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(buffer.Pitch) +
         static_cast<std::size_t>(x) * kPixelBytes;
}

void FillRect(ShmBuffer& buffer, const BufferRect& r, std::uint32_t pixel) {
  for (int y = r.Y1; y < r.Y2; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(PixelAt(buffer, 0, y));
    std::fill(row + r.X1, row + r.X2, pixel);
  }
}

}  // namespace

BufferRect BufferArea(const ShmBuffer& buffer, const NearestGrid* grid, int x1, int y1, int x2, int y2) {
  const auto clip = [](int v, int length) { return std::clamp(v, 0, length); };
  x1 = clip(x1, ClientWidth), x2 = clip(x2, ClientWidth);
  y1 = clip(y1, ClientHeight), y2 = clip(y2, ClientHeight);
  if (grid == nullptr) {
    const int s = buffer.Scale;
    return {x1 * s, y1 * s, std::min(x2 * s, buffer.Width), std::min(y2 * s, buffer.Height)};
  }
  const auto [left, right] = grid->Columns.Span(x1, x2);
  const auto [top, bottom] = grid->Rows.Span(y1, y2);
  return {left, top, right, bottom};
}

BufferRect PictureBufferArea(const ShmBuffer& buffer, const NearestGrid* grid, const PictureArea& area) {
  return BufferArea(buffer, grid, SurfaceBorder + area.X, SurfaceBorder + area.Y, SurfaceBorder + area.X + area.Width,
                    SurfaceBorder + area.Y + area.Height);
}

void DrawSunkenEdge(ShmBuffer& buffer, const NearestGrid* grid) {
  for (const EdgeLine& line : SunkenEdge) {
    FillRect(buffer, BufferArea(buffer, grid, line.X1, line.Y1, line.X2 + 1, line.Y2 + 1), Grey(line.Grey));
  }
}

void DrawPictureArea(const std::uint8_t* source, int source_pitch, const PictureArea& area, ShmBuffer& buffer,
                     const NearestGrid* grid) {
  // The part of the picture the window shows.
  const PictureArea shown{area.X, area.Y, std::min(area.Width, VisibleWidth - area.X),
                          std::min(area.Height, VisibleHeight - area.Y)};
  if (shown.Empty()) return;
  const std::uint8_t* corner = source + static_cast<std::size_t>(shown.Y) * static_cast<std::size_t>(source_pitch) +
                               static_cast<std::size_t>(shown.X) * kPixelBytes;
  if (grid == nullptr) {
    const int s = buffer.Scale;
    CopyAsBlocks(corner, source_pitch, PixelAt(buffer, (SurfaceBorder + shown.X) * s, (SurfaceBorder + shown.Y) * s),
                 buffer.Pitch, shown.Width, shown.Height, kPixelBytes, s);
    return;
  }
  const BufferRect r = PictureBufferArea(buffer, grid, shown);
  const auto row_bytes = static_cast<std::size_t>(r.X2 - r.X1) * kPixelBytes;
  int last_row = -1;
  for (int dy = r.Y1; dy < r.Y2; ++dy) {
    std::uint8_t* to = PixelAt(buffer, r.X1, dy);
    const int y = grid->Rows.Source(dy) - SurfaceBorder;
    if (y == last_row) {
      // A picture row shown twice: the device row above again.
      std::memcpy(to, to - buffer.Pitch, row_bytes);
      continue;
    }
    last_row = y;
    const auto* from = reinterpret_cast<const std::uint32_t*>(source + static_cast<std::size_t>(y) * source_pitch);
    auto* pixels = reinterpret_cast<std::uint32_t*>(to);
    for (int dx = r.X1; dx < r.X2; ++dx) *pixels++ = from[grid->Columns.Source(dx) - SurfaceBorder];
  }
}

}  // namespace velmo
