#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback/playback_state.h"
#include "x_client.h"

namespace velmo::testing {

// Tells which built-in frame a screenshot of the window shows, by comparing
// the visible picture with the frames decoded from the program's own data.
class FrameMatcher {
 public:
  FrameMatcher();

  // Mean difference per colour channel (0 .. 255) between the shot's drawing
  // area and frame `frame` drawn unscaled at its top-left corner.
  double Distance(const Screenshot& shot, int frame) const;

  // The frame shown in full; nothing for a half-painted or foreign picture.
  std::optional<int> Match(const Screenshot& shot) const;

 private:
  std::array<std::vector<std::uint32_t>, FrameCount> frames_;  // BGRX, 1024 x 768
};

}  // namespace velmo::testing
