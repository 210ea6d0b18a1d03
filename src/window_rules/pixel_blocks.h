#pragma once

#include <cstdint>

namespace velmo {

// Copies `width` x `height` pixels of `pixel_size` bytes from `from` to
// `to` (rows `from_pitch` and `to_pitch` bytes apart), each one as an exact
// `scale` x `scale` block: a picture on a high-density screen, sharp.
void CopyAsBlocks(const std::uint8_t* from, int from_pitch, std::uint8_t* to, int to_pitch, int width,
                  int height, int pixel_size, int scale);

}  // namespace velmo
