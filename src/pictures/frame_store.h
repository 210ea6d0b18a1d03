#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/jpeg_decoder.h"
#include "pictures/packed_picture.h"
#include "pictures/yuv_picture.h"
#include "playback/playback_state.h"

namespace velmo {

// The decoded frames, one slot per frame, each kept as the JPEG's own planes
// cut to the part of the picture the window can ever show, packed (the
// frames are mostly black). Each slot is decoded once and kept until the
// window closes.
class FrameStore {
 public:
  // `visible_width` x `visible_height`: the part of each frame that is kept.
  // Throws JpegError when a frame's header cannot be read.
  FrameStore(std::span<const std::span<const std::uint8_t>> encoded, int visible_width,
             int visible_height);

  // Decodes frame `slot` into its slot; a loaded slot is left as it is.
  // Throws JpegError on a damaged frame.
  void Load(int slot);

  bool Loaded(int slot) const { return loaded_.at(static_cast<std::size_t>(slot)); }

  // The picture of a slot: its layout from the header at once, its rows
  // all zeros before it is loaded.
  const PackedPicture& Slot(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

  // Bytes the slots hold.
  std::size_t PackedSize() const;

 private:
  std::span<const std::span<const std::uint8_t>> encoded_;
  JpegDecoder decoder_;
  std::array<PackedPicture, FrameCount> slots_{};
  std::array<bool, FrameCount> loaded_{};
  int loaded_count_ = 0;
  // The whole picture of the frame being loaded, until every frame is.
  std::vector<std::uint8_t> whole_;
};

}  // namespace velmo
