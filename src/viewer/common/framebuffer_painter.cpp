#include "viewer/common/framebuffer_painter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "window_rules/picture_scale.h"
#include "window_rules/pixel_blocks.h"
#include "window_rules/sunken_edge.h"
#include "pictures/page_arena.h"

namespace velmo {
namespace {

void FillGrey(std::uint8_t* pixels, int pitch, int x, int y, int width, int height, std::uint8_t grey) {
  for (int row = y; row < y + height; ++row) {
    std::uint8_t* pixel = pixels + static_cast<std::ptrdiff_t>(row) * pitch + x * 4;
    for (int column = 0; column < width; ++column, pixel += 4) {
      pixel[0] = pixel[1] = pixel[2] = grey;
      pixel[3] = 0;
    }
  }
}

}  // namespace

void DrawSunkenEdge(std::uint8_t* pixels, int pitch, int scale, int width, int first_row, int rows) {
  for (const EdgeLine& line : SunkenEdge) {
    const int x = line.X1 * scale;
    const int top = std::max(line.Y1 * scale, first_row);
    const int bottom = std::min((line.Y2 + 1) * scale, first_row + rows);
    const int w = std::min((line.X2 - line.X1 + 1) * scale, width - x);
    if (w > 0 && bottom > top) {
      FillGrey(pixels, pitch, x, top - first_row, w, bottom - top, static_cast<std::uint8_t>(line.Grey));
    }
  }
}

void FramebufferPainter::DrawAhead(WindowPictures& pictures, int slot, const FramebufferPixels& frame) {
  // The framebuffer holds it already, or is painted whole by the next show first.
  if (slot == drawn_slot_ || !painted_) return;
  Draw(pictures, slot, frame);
}

void FramebufferPainter::Draw(WindowPictures& pictures, int slot, const FramebufferPixels& frame) {
  // Unscaled at the drawing area's corner; the store keeps only the part
  // that fits the window, so nothing needs cutting here. Only what differs
  // from the picture in the framebuffer is drawn.
  const PictureArea area = pictures.Difference(drawn_slot_, slot);
  const int pitch = frame.Pitch, scale = frame.Scale;
  std::uint8_t* corner = frame.Pixels + SurfaceBorder * scale * pitch + SurfaceBorder * scale * 4;
  if (scale == 1) {
    pictures.Convert(slot, area, corner, pitch, PixelOrder::Bgrx);
  } else {
    // Each picture pixel a block: the changed area is turned into pixels
    // once, then copied out as blocks.
    const auto staged = pictures.Stage(slot, area, PixelOrder::Bgrx, 4);
    CopyAsBlocks(staged.Corner + area.Y * staged.Pitch + area.X * 4, staged.Pitch,
                 corner + area.Y * scale * pitch + area.X * scale * 4, pitch, area.Width, area.Height, 4, scale);
  }
  drawn_slot_ = slot;
}

std::optional<ClientRect> FramebufferPainter::Paint(WindowPictures& pictures, int shown_slot, bool whole,
                                                    const FramebufferPixels& frame) {
  if (!painted_) {
    // The framebuffer is blank and not yet in memory: bring in all its pages
    // with one call rather than one fault per page while it is drawn.
    PrefaultForWriting(frame.Pixels, static_cast<std::size_t>(frame.Pitch) * static_cast<std::size_t>(frame.Height));
    painted_ = true;
    drawn_slot_ = -1;
    whole = true;
  }
  const bool has_picture = shown_slot >= 0 && pictures.Loaded(shown_slot);
  if (whole) {
    // The picture and the edge cover the window between them.
    const bool covered = has_picture && pictures.Slot(shown_slot).Width >= VisibleWidth &&
                         pictures.Slot(shown_slot).Height >= VisibleHeight;
    if (!covered) FillGrey(frame.Pixels, frame.Pitch, 0, 0, frame.Width, frame.Height, 0);
    DrawSunkenEdge(frame.Pixels, frame.Pitch, frame.Scale, frame.Width, 0, frame.Height);
  }
  // The framebuffer may hold the picture already, made ready in the pause.
  if (has_picture && drawn_slot_ != shown_slot) Draw(pictures, shown_slot, frame);
  const int last_sent = std::exchange(screen_slot_, has_picture ? shown_slot : -1);
  if (whole || !has_picture) return ClientRect{0, 0, frame.Width, frame.Height};
  // Only what differs from the picture on screen goes to the screen.
  const PictureArea area = pictures.Difference(last_sent, shown_slot);
  if (area.Empty()) return std::nullopt;
  return ClientRect{(SurfaceBorder + area.X) * frame.Scale, (SurfaceBorder + area.Y) * frame.Scale,
                    area.Width * frame.Scale, area.Height * frame.Scale};
}

}  // namespace velmo
