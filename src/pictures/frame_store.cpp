#include "pictures/frame_store.h"

#include <algorithm>
#include <cstring>

namespace velmo {

std::size_t FrameStore::ArenaSize() const {
  std::size_t size = 0, start = 0;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    size = std::max(size, start + std::max(slots_[k].Size, whole_sizes_[k]));
    start += slots_[k].Size;
  }
  return size;
}

FrameStore::FrameStore(std::span<const std::span<const std::uint8_t>> encoded, int visible_width,
                       int visible_height)
    : encoded_(encoded),
      slots_([&] {
        if (encoded.size() != FrameCount) throw JpegError("the program carries the wrong number of frames");
        // The headers alone tell how much each kept picture needs.
        std::array<YuvPicture, FrameCount> shapes{};
        for (std::size_t k = 0; k < shapes.size(); ++k) {
          const YuvPicture whole = decoder_.ReadYuvShape(encoded[k]);
          whole_sizes_[k] = whole.Size;
          shapes[k] = CroppedShape(whole, visible_width, visible_height);
        }
        return shapes;
      }()),
      planes_(ArenaSize()) {
  std::uint8_t* next = planes_.Data();
  for (YuvPicture& slot : slots_) {
    slot.Bytes = next;
    next += slot.Size;
  }
}

bool FrameStore::RoomInPlace(std::size_t slot) const {
  const std::uint8_t* end = slots_[slot].Bytes + whole_sizes_[slot];
  for (std::size_t k = slot + 1; k < slots_.size() && slots_[k].Bytes < end; ++k) {
    if (loaded_[k]) return false;
  }
  return true;
}

void FrameStore::Load(int slot) {
  const auto k = static_cast<std::size_t>(slot);
  if (loaded_.at(k)) return;
  YuvPicture& kept = slots_[k];
  if (RoomInPlace(k)) {
    const YuvPicture whole = decoder_.DecodeYuvInto(encoded_[k], kept.Bytes);
    CopyCropped(whole, kept);
    // What the uncut picture took beyond the slot is empty again, as the
    // slots after it were.
    if (whole.Size > kept.Size) std::memset(kept.Bytes + kept.Size, 0, whole.Size - kept.Size);
  } else {
    CopyCropped(decoder_.DecodeYuv(encoded_[k], whole_), kept);
  }
  loaded_[k] = true;
  if (++loaded_count_ == FrameCount) std::vector<std::uint8_t>().swap(whole_);
}

}  // namespace velmo
