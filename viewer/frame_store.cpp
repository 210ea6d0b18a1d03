#include "viewer/frame_store.h"

namespace velmo {

FrameStore::FrameStore(std::span<const std::span<const std::uint8_t>> encoded, int visible_width,
                       int visible_height)
    : encoded_(encoded), visible_width_(visible_width), visible_height_(visible_height) {
  if (encoded_.size() != slots_.size()) throw JpegError("the program carries the wrong number of frames");
}

void FrameStore::Load(int slot) {
  YuvPicture& picture = slots_.at(static_cast<std::size_t>(slot));
  if (picture.Width > 0) return;
  decoder_.DecodeYuv(encoded_[static_cast<std::size_t>(slot)], whole_);
  picture = CropYuv(whole_, visible_width_, visible_height_);
  // Once every frame is in its slot the decode buffer has no more use.
  if (++loaded_ == FrameCount) whole_ = YuvPicture{};
}

}  // namespace velmo
