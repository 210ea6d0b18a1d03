#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback/playback_state.h"
#include "kit/x/x_connection.h"

namespace velmo::testkit {

// How pictures are compared with the frames: a grid of samples, and how far
// a sample and a picture may be off and still count as the same.
struct MatchRule {
  int Step = 2;               // a sample every `Step` pixels each way ...
  int First = 0;              // ... from this far in from the top-left corner
  int Noise = 24;             // summed B, G, R difference still taken as equal
  double AllowedOff = 0.001;  // share of the samples that may differ in a match
};

// Tells which built-in frame a picture read back from the screen shows, by
// comparing it with the frames decoded from the program's own data.
class FrameMatcher {
 public:
  // Compares the top-left `width` x `height` pixels of every frame.
  FrameMatcher(int width, int height, const MatchRule& rule);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Share (0 .. 1) of the samples that clearly differ from frame `frame`;
  // the picture's top-left corner is the frame's. 1 for a smaller picture.
  double Mismatch(const Picture& picture, int frame) const;

  // The frame shown in full, the closest if several fit; nothing for a
  // half-painted, foreign or too small picture.
  std::optional<int> Match(const Picture& picture) const;

 private:
  // Samples differing from `frame`, counting stopped once past `limit`.
  long Differing(const Picture& picture, int frame, long limit) const;

  int width_;
  int height_;
  MatchRule rule_;
  int columns_ = 0;  // the grid of samples
  int rows_ = 0;
  std::array<std::vector<std::uint32_t>, FrameCount> samples_;  // B, G, R, 0 of each frame, row by row
};

}  // namespace velmo::testkit
