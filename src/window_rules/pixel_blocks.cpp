#include "window_rules/pixel_blocks.h"

#include <cstddef>
#include <cstring>

namespace velmo {

void CopyAsBlocks(const std::uint8_t* from, int from_pitch, std::uint8_t* to, int to_pitch, int width,
                  int height, int pixel_size, int scale) {
  const auto row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixel_size * scale);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = from + static_cast<std::ptrdiff_t>(y) * from_pitch;
    std::uint8_t* first = to + static_cast<std::ptrdiff_t>(y) * scale * to_pitch;
    std::uint8_t* out = first;
    for (int x = 0; x < width; ++x, source += pixel_size) {
      for (int copy = 0; copy < scale; ++copy, out += pixel_size) std::memcpy(out, source, static_cast<std::size_t>(pixel_size));
    }
    // The block's other rows are the first one again.
    for (int copy = 1; copy < scale; ++copy) std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * to_pitch, first, row_bytes);
  }
}

}  // namespace velmo
