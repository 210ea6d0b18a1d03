#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/jpeg_decoder.h"
#include "pictures/page_arena.h"
#include "pictures/yuv_picture.h"
#include "playback/playback_state.h"

namespace velmo {

// The decoded frames, one slot per frame, each kept as the JPEG's own planes
// cut to the part of the picture the window can ever show, all in one block
// of memory. Each slot is decoded once and kept until the window closes.
class FrameStore {
 public:
  // `visible_width` x `visible_height`: the part of each frame that is kept.
  // Throws JpegError when a frame's header cannot be read.
  FrameStore(std::span<const std::span<const std::uint8_t>> encoded, int visible_width,
             int visible_height);

  // Decodes frame `slot` into its slot; a loaded slot is left as it is.
  void Load(int slot);

  bool Loaded(int slot) const { return loaded_.at(static_cast<std::size_t>(slot)); }

  // The picture of a slot; all zeros before it is loaded.
  const YuvPicture& Slot(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

 private:
  static std::size_t TotalSize(std::span<const YuvPicture> shapes);

  std::span<const std::span<const std::uint8_t>> encoded_;
  JpegDecoder decoder_;
  std::array<YuvPicture, FrameCount> slots_{};  // layouts from the headers, bytes in `planes_`
  PageArena planes_;
  std::array<bool, FrameCount> loaded_{};
  int loaded_count_ = 0;
  std::vector<std::uint8_t> whole_;  // one decode buffer for the uncut picture, reused for every frame
};

}  // namespace velmo
