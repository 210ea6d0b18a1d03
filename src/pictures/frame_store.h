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
  // Bytes from the start of the kept planes to the end of the last slot's
  // room for its whole picture.
  std::size_t ArenaSize() const;
  // Whether the whole picture of `slot` can be decoded where the slot
  // starts: the room it takes beyond the slot is all in unloaded slots.
  bool RoomInPlace(std::size_t slot) const;

  std::span<const std::span<const std::uint8_t>> encoded_;
  JpegDecoder decoder_;
  // Each frame is decoded whole where its slot starts, into the room of the
  // slots after it, still empty, and cut down there: no second buffer for
  // the uncut picture is ever held beside the full store. Before `slots_`,
  // whose making fills it in.
  std::array<std::size_t, FrameCount> whole_sizes_{};
  std::array<YuvPicture, FrameCount> slots_{};  // layouts from the headers, bytes in `planes_`
  PageArena planes_;
  std::array<bool, FrameCount> loaded_{};
  int loaded_count_ = 0;
  std::vector<std::uint8_t> whole_;  // a decode buffer, for a slot loaded out of order
};

}  // namespace velmo
