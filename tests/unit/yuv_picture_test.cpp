#include "pictures/yuv_picture.h"

#include "pictures/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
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

// Pictures with plane bytes of their own, for the tests below.
struct OwnedPicture {
  YuvPicture picture;
  std::vector<std::uint8_t> bytes;
  OwnedPicture(int width, int height, int subsampling, unsigned seed) : picture(YuvShape(width, height, subsampling)) {
    bytes.resize(picture.Size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    picture.Bytes = bytes.data();
  }
  OwnedPicture(const OwnedPicture& other) : picture(other.picture), bytes(other.bytes) { picture.Bytes = bytes.data(); }
};

TEST(ChangedArea, EqualPicturesNeedNothingDifferentLayoutsEverything) {
  const OwnedPicture a(64, 48, TJSAMP_420, 1);
  EXPECT_TRUE(ChangedArea(a.picture, a.picture).Empty());
  const OwnedPicture other(64, 48, TJSAMP_444, 1);
  const PictureArea all = ChangedArea(a.picture, other.picture);
  EXPECT_EQ(all.Width, 64);
  EXPECT_EQ(all.Height, 48);
}

// Turning only the changed area of b into pixels over a's pixels must give
// exactly b's pixels, for every subsampling and wherever the change lies.
TEST(ChangedArea, ConvertingItOverTheOldPictureGivesTheNewOneExactly) {
  struct Change {
    int plane, x, y;  // one byte changed, in plane coordinates
  };
  for (int subsampling : {TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_GRAY, TJSAMP_440, TJSAMP_411}) {
    for (const Change c : {Change{0, 0, 0}, Change{0, 37, 21}, Change{0, 63, 47}, Change{1, 5, 7},
                           Change{2, 0, 11}, Change{1, 7, 3}}) {
      const OwnedPicture a(64, 48, subsampling, 7);
      if (c.plane >= a.picture.PlaneCount) continue;
      OwnedPicture b = a;
      const auto i = static_cast<std::size_t>(c.plane);
      const int x = std::min(c.x, b.picture.PlaneWidth[i] - 1), y = std::min(c.y, b.picture.PlaneHeight[i] - 1);
      b.picture.Plane(c.plane)[y * b.picture.PlaneWidth[i] + x] ^= 0x55;

      const PictureArea area = ChangedArea(a.picture, b.picture);
      ASSERT_FALSE(area.Empty());
      EXPECT_LT(area.Width * area.Height, 64 * 48 / 4) << "one sample changed, a small area";
      JpegDecoder converter;
      const int pitch = 64 * 4;
      std::vector<std::uint8_t> expected(pitch * 48), patched(pitch * 48);
      converter.ConvertYuv(b.picture, expected.data(), pitch, PixelOrder::Bgrx);
      converter.ConvertYuv(a.picture, patched.data(), pitch, PixelOrder::Bgrx);
      converter.ConvertYuv(b.picture, area, patched.data(), pitch, PixelOrder::Bgrx);
      EXPECT_EQ(patched, expected) << "subsampling " << subsampling << ", plane " << c.plane << " at " << x
                                   << "," << y << ": area " << area.X << "," << area.Y << " " << area.Width
                                   << "x" << area.Height;
    }
  }
}

}  // namespace
}  // namespace velmo
