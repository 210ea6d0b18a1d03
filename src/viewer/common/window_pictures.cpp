#include "viewer/common/window_pictures.h"

#include <algorithm>

#include "frontend/picture_scale.h"
#include "frontend/sunken_edge.h"
#include "pictures/embedded_frames.h"
#include "pictures/page_arena.h"

namespace velmo {

WindowPictures::WindowPictures()
    : store_(EmbeddedFrames(), VisibleWidth, VisibleHeight),
      first_frame_(std::async(std::launch::async, [this] { store_.Load(0); })) {}

void WindowPictures::Load(int slot) {
  if (first_frame_.valid()) first_frame_.get();
  store_.Load(slot);
  // The frame is not decoded again: its encoded bytes, read from the
  // program's file, need not stay in memory.
  const auto encoded = EmbeddedFrames()[static_cast<std::size_t>(slot)];
  ReleaseReadOnlyPages(encoded.data(), encoded.size());
}

PictureArea WindowPictures::Difference(int from, int to) {
  const YuvPicture& picture = store_.Slot(to);
  if (from < 0) return {0, 0, picture.Width, picture.Height};
  const auto pair = static_cast<std::size_t>(from) * FrameCount + static_cast<std::size_t>(to);
  KnownDifference& difference = differences_[pair];
  if (!difference.known) difference = {true, ChangedArea(store_.Slot(from), picture)};
  return difference.area;
}

void WindowPictures::Convert(int slot, const PictureArea& area, std::uint8_t* corner, int pitch, PixelOrder order) {
  converter_.ConvertYuv(store_.Slot(slot), area, corner, pitch, order);
}

void WindowPictures::ConvertAt(int slot, const PictureArea& area, std::uint8_t* area_corner, int pitch,
                               PixelOrder order) {
  converter_.ConvertYuvAt(store_.Slot(slot), area, area_corner, pitch, order);
}

WindowPictures::Staged WindowPictures::Stage(int slot, const PictureArea& area, PixelOrder order, int pixel_size) {
  const YuvPicture& picture = store_.Slot(slot);
  const int pitch = picture.Width * pixel_size;
  staging_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(picture.Height));
  converter_.ConvertYuv(picture, area, staging_.data(), pitch, order);
  return {staging_.data(), pitch};
}

void WindowPictures::DrawClientRows(int slot, std::uint8_t* pixels, int pitch, int first_row, int rows) {
  std::fill_n(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(rows), std::uint8_t{0});
  for (const EdgeLine& line : SunkenEdge) {
    const auto grey = static_cast<std::uint8_t>(line.Grey);
    for (int y = std::max(line.Y1, first_row); y <= std::min(line.Y2, first_row + rows - 1); ++y) {
      std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y - first_row) * pitch;
      for (int x = std::max(line.X1, 0); x <= std::min(line.X2, ClientWidth - 1); ++x) {
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey;
        row[4 * x + 3] = 0;
      }
    }
  }
  const int top = std::max(first_row, SurfaceBorder);
  const int bottom = std::min(first_row + rows, SurfaceBorder + VisibleHeight);
  if (top >= bottom) return;
  const PictureArea band{0, top - SurfaceBorder, VisibleWidth, bottom - top};
  ConvertAt(slot, band, pixels + static_cast<std::ptrdiff_t>(top - first_row) * pitch + SurfaceBorder * 4, pitch,
            PixelOrder::Bgrx);
}

}  // namespace velmo
