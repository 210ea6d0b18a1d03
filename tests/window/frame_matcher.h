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

  // Share (0 .. 1) of the shot's drawing area that clearly differs from frame
  // `frame` drawn unscaled at its top-left corner. Small colour noise (as from
  // another colour conversion) does not count; a part taken off does.
  double Distance(const Screenshot& shot, int frame) const;

  // The frame shown in full; nothing for a half-painted or foreign picture.
  std::optional<int> Match(const Screenshot& shot) const;

 private:
  // Samples differing from `frame`, stopping early once past `limit`.
  long Differing(const Screenshot& shot, int frame, long limit) const;

  std::array<std::vector<std::uint32_t>, FrameCount> frames_;  // BGRX, 1024 x 768
};

}  // namespace velmo::testing
