// The Wayland window's drawing into its buffers, on plain memory: every
// buffer pixel shows the window pixel it should, at whole and fractional
// scales, and a picture drawn over another only where they differ comes
// out as the new picture drawn whole, inside the damage it reports.

#include "viewer/wayland/buffer_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"

namespace velmo {
namespace {

// A buffer over memory of its own, black as a new one is.
struct TestBuffer {
  TestBuffer(int scale, int fraction) {
    const NearestGrid grid(ClientWidth, ClientHeight, fraction != 0 ? fraction : ScaleDenominator);
    buffer.Scale = scale;
    buffer.Fraction = fraction;
    buffer.Width = fraction != 0 ? grid.Columns.Device() : ClientWidth * scale;
    buffer.Height = fraction != 0 ? grid.Rows.Device() : ClientHeight * scale;
    buffer.Pitch = buffer.Width * 4;
    pixels.assign(static_cast<std::size_t>(buffer.Pitch) * static_cast<std::size_t>(buffer.Height), 0);
    buffer.Pixels = pixels.data();
  }
  std::uint32_t At(int x, int y) const {
    std::uint32_t p;
    std::memcpy(&p, pixels.data() + static_cast<std::size_t>(y) * buffer.Pitch + static_cast<std::size_t>(x) * 4, 4);
    return p;
  }
  ShmBuffer buffer;
  std::vector<std::uint8_t> pixels;
};

// A picture at scale 1 whose every pixel tells where it is.
std::vector<std::uint32_t> NumberedPicture(std::uint32_t salt = 0) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(VisibleWidth) * VisibleHeight);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i) * 7919u + salt;
  return picture;
}

const std::uint8_t* Bytes(const std::vector<std::uint32_t>& picture) {
  return reinterpret_cast<const std::uint8_t*>(picture.data());
}

constexpr int kPitch = VisibleWidth * 4;
constexpr PictureArea kWhole{0, 0, VisibleWidth, VisibleHeight};

// What a window pixel shows: the picture's pixel, an edge line's grey
// (the last line over it), or nothing drawn (black).
std::uint32_t WindowPixel(const std::vector<std::uint32_t>& picture, int x, int y) {
  const int px = x - SurfaceBorder, py = y - SurfaceBorder;
  std::optional<std::uint32_t> pixel;
  if (px >= 0 && py >= 0 && px < VisibleWidth && py < VisibleHeight) {
    pixel = picture[static_cast<std::size_t>(py) * VisibleWidth + static_cast<std::size_t>(px)];
  }
  for (const EdgeLine& line : SunkenEdge) {
    if (x >= line.X1 && x <= line.X2 && y >= line.Y1 && y <= line.Y2) {
      const auto g = static_cast<std::uint32_t>(line.Grey);
      pixel = 0xFF000000u | g << 16 | g << 8 | g;
    }
  }
  return pixel.value_or(0);
}

struct Scaling {
  int scale;
  int fraction;  // 120ths; 0 at a whole scale
};

class BufferDrawingTest : public ::testing::TestWithParam<Scaling> {};

TEST_P(BufferDrawingTest, EachBufferPixelShowsTheWindowPixelUnderIt) {
  const auto [scale, fraction] = GetParam();
  TestBuffer t(scale, fraction);
  std::optional<NearestGrid> grid;
  if (fraction != 0) grid.emplace(ClientWidth, ClientHeight, fraction);
  const auto picture = NumberedPicture();
  // As the window draws a new buffer: the edge, then the picture.
  DrawSunkenEdge(t.buffer, grid ? &*grid : nullptr);
  DrawPictureArea(Bytes(picture), kPitch, kWhole, t.buffer, grid ? &*grid : nullptr);
  for (int y = 0; y < t.buffer.Height; ++y) {
    for (int x = 0; x < t.buffer.Width; ++x) {
      const int wx = grid ? grid->Columns.Source(x) : x / scale;
      const int wy = grid ? grid->Rows.Source(y) : y / scale;
      // The picture covers the edge's bottom lines, which lie below the window.
      const std::uint32_t expected = wy >= SurfaceBorder && wx >= SurfaceBorder && wx < SurfaceBorder + VisibleWidth &&
                                             wy < ClientHeight
                                         ? picture[static_cast<std::size_t>(wy - SurfaceBorder) * VisibleWidth +
                                                   static_cast<std::size_t>(wx - SurfaceBorder)]
                                         : WindowPixel(picture, wx, wy);
      ASSERT_EQ(t.At(x, y), expected) << "buffer pixel " << x << "," << y << " (window " << wx << "," << wy << ")";
    }
  }
}

TEST_P(BufferDrawingTest, APictureDrawnWhereItDiffersIsTheWholePictureInsideItsDamage) {
  const auto [scale, fraction] = GetParam();
  std::optional<NearestGrid> grid;
  if (fraction != 0) grid.emplace(ClientWidth, ClientHeight, fraction);
  const NearestGrid* g = grid ? &*grid : nullptr;
  const auto before = NumberedPicture();
  // The next picture differs in one block, touching the right edge.
  auto after = before;
  const PictureArea changed{VisibleWidth - 40, 100, 40, 24};
  for (int y = changed.Y; y < changed.Y + changed.Height; ++y) {
    for (int x = changed.X; x < changed.X + changed.Width; ++x) after[static_cast<std::size_t>(y) * VisibleWidth + x] ^= 0xFFFFFFu;
  }
  TestBuffer over(scale, fraction), whole(scale, fraction);
  DrawSunkenEdge(over.buffer, g);
  DrawPictureArea(Bytes(before), kPitch, kWhole, over.buffer, g);
  const auto first = over.pixels;
  DrawPictureArea(Bytes(after), kPitch, changed, over.buffer, g);
  DrawSunkenEdge(whole.buffer, g);
  DrawPictureArea(Bytes(after), kPitch, kWhole, whole.buffer, g);
  ASSERT_EQ(over.pixels, whole.pixels);
  const BufferRect damage = PictureBufferArea(over.buffer, g, changed);
  EXPECT_LE(damage.X2, over.buffer.Width);
  EXPECT_LE(damage.Y2, over.buffer.Height);
  for (int y = 0; y < over.buffer.Height; ++y) {
    for (int x = 0; x < over.buffer.Width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * over.buffer.Pitch + static_cast<std::size_t>(x) * 4;
      if (std::memcmp(&first[at], &over.pixels[at], 4) == 0) continue;
      ASSERT_TRUE(x >= damage.X1 && x < damage.X2 && y >= damage.Y1 && y < damage.Y2)
          << "buffer pixel " << x << "," << y << " changed outside the damage";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, BufferDrawingTest,
                         ::testing::Values(Scaling{1, 0}, Scaling{2, 0}, Scaling{1, 150}, Scaling{1, 180}),
                         [](const auto& info) {
                           return info.param.fraction != 0 ? "Fraction" + std::to_string(info.param.fraction)
                                                           : "Scale" + std::to_string(info.param.scale);
                         });

}  // namespace
}  // namespace velmo
