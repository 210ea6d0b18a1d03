#include "viewer/yuv_picture.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <vector>

namespace velmo {
namespace {

// Cutting keeps each plane's top-left corner, row by row, for every
// subsampling a JPEG may use: a wrong stride shows as a shifted row.
TEST(CopyCropped, KeepsTheTopLeftOfEveryPlane) {
  for (int subsampling : {TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_GRAY, TJSAMP_440, TJSAMP_411}) {
    YuvPicture full = YuvShape(64, 48, subsampling);
    std::vector<std::uint8_t> full_bytes(full.Size);
    for (std::size_t i = 0; i < full_bytes.size(); ++i) full_bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    full.Bytes = full_bytes.data();

    YuvPicture part = CroppedShape(full, 37, 29);
    ASSERT_EQ(part.Width, 37);
    ASSERT_EQ(part.Height, 29);
    std::vector<std::uint8_t> part_bytes(part.Size);
    part.Bytes = part_bytes.data();
    CopyCropped(full, part);

    for (int k = 0; k < part.PlaneCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      EXPECT_EQ(part.PlaneWidth[i], tjPlaneWidth(k, 37, subsampling));
      EXPECT_EQ(part.PlaneHeight[i], tjPlaneHeight(k, 29, subsampling));
      for (int y = 0; y < part.PlaneHeight[i]; ++y) {
        for (int x = 0; x < part.PlaneWidth[i]; ++x) {
          ASSERT_EQ(part.Plane(k)[y * part.PlaneWidth[i] + x], full.Plane(k)[y * full.PlaneWidth[i] + x])
              << "subsampling " << subsampling << ", plane " << k << ", at " << x << "," << y;
        }
      }
    }
  }
}

TEST(CroppedShape, NeverLargerThanThePicture) {
  const YuvPicture full = YuvShape(64, 48, TJSAMP_420);
  const YuvPicture part = CroppedShape(full, 1014, 734);
  EXPECT_EQ(part.Width, 64);
  EXPECT_EQ(part.Height, 48);
  EXPECT_EQ(part.Size, full.Size);
}

}  // namespace
}  // namespace velmo
