#include "pictures/frame_store.h"

namespace velmo {

std::size_t FrameStore::TotalSize(std::span<const YuvPicture> shapes) {
  std::size_t total = 0;
  for (const YuvPicture& shape : shapes) total += shape.Size;
  return total;
}

FrameStore::FrameStore(std::span<const std::span<const std::uint8_t>> encoded, int visible_width,
                       int visible_height)
    : encoded_(encoded),
      slots_([&] {
        if (encoded.size() != FrameCount) throw JpegError("the program carries the wrong number of frames");
        // The headers alone tell how much each kept picture needs.
        std::array<YuvPicture, FrameCount> shapes{};
        for (std::size_t k = 0; k < shapes.size(); ++k) {
          shapes[k] = CroppedShape(decoder_.ReadYuvShape(encoded[k]), visible_width, visible_height);
        }
        return shapes;
      }()),
      planes_(TotalSize(slots_)) {
  std::uint8_t* next = planes_.Data();
  for (YuvPicture& slot : slots_) {
    slot.Bytes = next;
    next += slot.Size;
  }
}

void FrameStore::Load(int slot) {
  const auto k = static_cast<std::size_t>(slot);
  if (loaded_.at(k)) return;
  const YuvPicture whole = decoder_.DecodeYuv(encoded_[k], whole_);
  CopyCropped(whole, slots_[k]);
  loaded_[k] = true;
  // Once every frame is in its slot the decode buffer has no more use.
  if (++loaded_count_ == FrameCount) std::vector<std::uint8_t>().swap(whole_);
}

}  // namespace velmo
