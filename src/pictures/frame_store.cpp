#include "pictures/frame_store.h"

namespace velmo {

FrameStore::FrameStore(std::span<const std::span<const std::uint8_t>> encoded, int visible_width,
                       int visible_height)
    : encoded_(encoded) {
  if (encoded.size() != FrameCount) throw JpegError("the program carries the wrong number of frames");
  // The headers alone tell the layout of each kept picture.
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    slots_[k] = PackedPicture(CroppedShape(decoder_.ReadYuvShape(encoded[k]), visible_width, visible_height));
  }
}

void FrameStore::Load(int slot) {
  const auto k = static_cast<std::size_t>(slot);
  if (loaded_.at(k)) return;
  const int width = slots_[k].Shape().Width, height = slots_[k].Shape().Height;
  slots_[k] = PackedPicture::Pack(decoder_.DecodeYuv(encoded_[k], whole_), width, height);
  loaded_[k] = true;
  if (++loaded_count_ == FrameCount) std::vector<std::uint8_t>().swap(whole_);
}

std::size_t FrameStore::PackedSize() const {
  std::size_t size = 0;
  for (const PackedPicture& slot : slots_) size += slot.PackedSize();
  return size;
}

}  // namespace velmo
