#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback/playback_state.h"

namespace velmo::bench {

// Tells which of the 24 frames a part of the screen shows, by a grid of
// samples over the whole picture: each viewer decodes and converts colours
// its own way, so a sample may be off by a little, and a few may be covered
// by the pointer, but a half-painted picture fails.
class PictureMatcher {
 public:
  // Compares the top-left `width` x `height` pixels of every frame.
  PictureMatcher(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Share of the samples (0 .. 1) that differ clearly from frame `frame`;
  // `pixels` is B, G, R, X, `Width()` pixels a row.
  double Mismatch(const std::vector<std::uint32_t>& pixels, int frame) const;

  // The frame shown in full; nothing for a half-painted or foreign picture.
  std::optional<int> Match(const std::vector<std::uint32_t>& pixels) const;

 private:
  int width_;
  int height_;
  std::vector<std::size_t> points_;  // sample positions, row-major in the picture
  std::array<std::vector<std::uint32_t>, FrameCount> samples_;
};

}  // namespace velmo::bench
