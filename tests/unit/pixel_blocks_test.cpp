#include "window_rules/pixel_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmo {
namespace {

// Each source pixel lands as a full block at its place, for pixels of
// three and four bytes, leaving what lies beyond the target's width alone.
TEST(CopyAsBlocks, EachPixelBecomesAnExactBlock) {
  for (int pixel_size : {3, 4}) {
    for (int scale : {1, 2, 3}) {
      const int width = 5, height = 3, from_pitch = width * pixel_size + 7;
      std::vector<std::uint8_t> from(static_cast<std::size_t>(from_pitch * height));
      for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 37 + 11);
      const int to_pitch = width * scale * pixel_size + 5;
      std::vector<std::uint8_t> to(static_cast<std::size_t>(to_pitch * height * scale), 0xEE);
      CopyAsBlocks(from.data(), from_pitch, to.data(), to_pitch, width, height, pixel_size, scale);
      for (int y = 0; y < height * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
          for (int b = 0; b < pixel_size; ++b) {
            ASSERT_EQ(to[static_cast<std::size_t>(y * to_pitch + x * pixel_size + b)],
                      from[static_cast<std::size_t>((y / scale) * from_pitch + (x / scale) * pixel_size + b)])
                << "pixel " << x << "," << y << " byte " << b << ", " << pixel_size << " bytes at " << scale;
          }
        }
        for (int pad = width * scale * pixel_size; pad < to_pitch; ++pad) {
          ASSERT_EQ(to[static_cast<std::size_t>(y * to_pitch + pad)], 0xEE) << "row padding " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmo
