#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <vector>

#include "window_rules/pace_log.h"
#include "pictures/frame_store.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/packed_picture.h"
#include "pictures/yuv_picture.h"

namespace velmo {

// What every native window does with the built-in pictures, the same way:
// the store of the part of each frame the window shows, frame 0 decoded in
// the background while the window opens, the stored planes turned into
// display pixels when shown (only where the picture changed), a staging
// picture for windows that enlarge what they show, and the pace log.
class WindowPictures {
 public:
  // Starts decoding frame 0 at once.
  WindowPictures();
  WindowPictures(const WindowPictures&) = delete;
  WindowPictures& operator=(const WindowPictures&) = delete;

  // ViewerPort::LoadFrame: frame 0 from the background decode, the others
  // here. Throws JpegError on a damaged frame.
  void Load(int slot);
  bool Loaded(int slot) const { return store_.Loaded(slot); }
  // The layout of a slot's picture (its size), without bytes: the store
  // keeps them packed, and Convert turns them into pixels.
  const YuvPicture& Slot(int slot) const { return store_.Slot(slot).Shape(); }
  // Where the picture in slot `to` differs from the one in `from`: all of
  // it when `from` is below 0. Each pair is compared once.
  PictureArea Difference(int from, int to);

  // Turns `area` of a slot's picture into pixels of `order`, `corner`
  // pointing at the picture's top-left pixel, rows `pitch` bytes apart.
  void Convert(int slot, const PictureArea& area, std::uint8_t* corner, int pitch, PixelOrder order);
  // The same with `area_corner` pointing at the area's own top-left pixel.
  void ConvertAt(int slot, const PictureArea& area, std::uint8_t* area_corner, int pitch, PixelOrder order);

  // The same into a staging picture of its own at scale 1, `pixel_size`
  // bytes a pixel, from which the window copies it enlarged.
  struct Staged {
    const std::uint8_t* Corner;  // the picture's top-left pixel
    int Pitch;
  };
  Staged Stage(int slot, const PictureArea& area, PixelOrder order, int pixel_size = 4);

  PaceLog& Pace() { return pace_log_; }

 private:
  // In this order: the store exists before its frame 0 is decoded into it.
  FrameStore store_;
  std::future<void> first_frame_;  // until Load(0) takes it; waited for on the way out
  PackedConverter converter_;
  std::vector<std::uint8_t> staging_;
  // The area each pair of pictures differs in, once compared: the pictures
  // never change once loaded, and at the fast paces the same few hundred
  // pairs come up again and again.
  struct KnownDifference {
    bool known = false;
    PictureArea area;
  };
  std::array<KnownDifference, FrameCount * FrameCount> differences_{};
  PaceLog pace_log_;
};

}  // namespace velmo
