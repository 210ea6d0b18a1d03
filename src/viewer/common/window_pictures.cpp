#include "viewer/common/window_pictures.h"

#include "pictures/embedded_frames.h"
#include "pictures/frame_size.h"
#include "pictures/page_arena.h"
#include "window_rules/picture_scale.h"

namespace velmo {

// The window shows part of each frame, never more.
static_assert(VisibleWidth <= FrameWidth && VisibleHeight <= FrameHeight);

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
  const YuvPicture& picture = store_.Slot(to).Shape();
  if (from < 0) return {0, 0, picture.Width, picture.Height};
  const auto pair = static_cast<std::size_t>(from) * FrameCount + static_cast<std::size_t>(to);
  KnownDifference& difference = differences_[pair];
  if (!difference.known) difference = {true, ChangedArea(store_.Slot(from), store_.Slot(to))};
  return difference.area;
}

void WindowPictures::Convert(int slot, const PictureArea& area, std::uint8_t* corner, int pitch, PixelOrder order) {
  converter_.Convert(store_.Slot(slot), area, corner, pitch, order);
}

void WindowPictures::ConvertAt(int slot, const PictureArea& area, std::uint8_t* area_corner, int pitch,
                               PixelOrder order) {
  converter_.ConvertAt(store_.Slot(slot), area, area_corner, pitch, order);
}

WindowPictures::Staged WindowPictures::Stage(int slot, const PictureArea& area, PixelOrder order, int pixel_size) {
  const YuvPicture& picture = store_.Slot(slot).Shape();
  const int pitch = picture.Width * pixel_size;
  staging_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(picture.Height));
  converter_.Convert(store_.Slot(slot), area, staging_.data(), pitch, order);
  return {staging_.data(), pitch};
}

}  // namespace velmo
