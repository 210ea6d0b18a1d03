// Packed pictures must give back every byte of every row, any part of it,
// and turn into the same pixels as the planes they were packed from.

#include "pictures/packed_picture.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <string>
#include <utility>
#include <vector>

namespace velmo {
namespace {

struct OwnedPicture {
  YuvPicture picture;
  std::vector<std::uint8_t> bytes;
  explicit OwnedPicture(YuvPicture shape) : picture(shape), bytes(shape.Size) { picture.Bytes = bytes.data(); }
  OwnedPicture(const OwnedPicture& other) : picture(other.picture), bytes(other.bytes) { picture.Bytes = bytes.data(); }
};

// Mostly black with noisy patches, as the frames are, or noise throughout.
OwnedPicture Pictured(int width, int height, int subsampling, unsigned seed, bool noise_throughout) {
  OwnedPicture owned(YuvShape(width, height, subsampling));
  for (std::size_t i = 0; i < owned.bytes.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const bool patch = noise_throughout || (i / 40) % 3 == 1;
    owned.bytes[i] = patch ? static_cast<std::uint8_t>(seed >> 16) : 0;
  }
  return owned;
}

std::vector<std::uint8_t> UnpackedRow(const PackedPicture& packed, int k, int y, int from, int to) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(to - from), 0xA5);
  packed.UnpackRow(k, y, from, to, row.data());
  return row;
}

// Rows of one grey picture each: runs just short of and just long enough to
// be packed as runs, at either end, and runs and stretches longer than one
// part can hold.
TEST(PackedPicture, GivesBackAnyPartOfAnyRow) {
  struct Row {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  const auto noise = [](std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
  };
  const auto joined = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  using Bytes = std::vector<std::uint8_t>;
  const std::vector<Row> rows = {
      {"one byte", Bytes{7}},
      {"black", Bytes(1014, 0)},
      {"short runs", joined({Bytes(7, 0), noise(5, 1), Bytes(7, 9), noise(3, 2), Bytes(7, 0)})},
      {"runs at the ends", joined({Bytes(8, 0), noise(20, 3), Bytes(8, 200)})},
      {"runs side by side", joined({Bytes(9, 1), Bytes(30, 2), Bytes(8, 3), noise(1, 4)})},
      {"noise", noise(1014, 5)},
      {"longer than a part", joined({Bytes(70000, 0), noise(40000, 6), Bytes(32767, 4), Bytes(1, 5)})},
  };
  for (const Row& row : rows) {
    OwnedPicture owned(YuvShape(static_cast<int>(row.bytes.size()), 1, TJSAMP_GRAY));
    std::copy(row.bytes.begin(), row.bytes.end(), owned.bytes.begin());
    const PackedPicture packed = PackedPicture::Pack(owned.picture);
    const int n = static_cast<int>(row.bytes.size());
    for (const auto& [from, to] : {std::pair{0, n}, std::pair{0, 1}, std::pair{n - 1, n}, std::pair{n / 3, n / 2 + 1},
                                  std::pair{std::min(7, n), std::min(9, n)}, std::pair{n / 2, n / 2}}) {
      const Bytes expected(row.bytes.begin() + from, row.bytes.begin() + to);
      ASSERT_EQ(UnpackedRow(packed, 0, 0, from, to), expected) << row.name << ", samples " << from << " to " << to;
    }
  }
}

// All of a picture, and its top-left part packed without cutting it first,
// for every subsampling a JPEG may use: a wrong stride shows as a shifted row.
TEST(PackedPicture, EveryPlaneOfEverySubsamplingRoundTrips) {
  for (int subsampling : {TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_GRAY, TJSAMP_440, TJSAMP_411}) {
    const OwnedPicture owned = Pictured(101, 37, subsampling, 11, false);
    OwnedPicture part(CroppedShape(owned.picture, 61, 20));
    CopyCropped(owned.picture, part.picture);
    for (const auto& [packed, expected] : {std::pair{PackedPicture::Pack(owned.picture), &owned.picture},
                                           std::pair{PackedPicture::Pack(owned.picture, 61, 20), &std::as_const(part.picture)}}) {
      ASSERT_TRUE(SameLayout(packed.Shape(), *expected));
      for (int k = 0; k < expected->PlaneCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int width = expected->PlaneWidth[i];
        for (int y = 0; y < expected->PlaneHeight[i]; ++y) {
          const std::uint8_t* row = expected->Plane(k) + y * width;
          ASSERT_EQ(UnpackedRow(packed, k, y, 0, width), std::vector<std::uint8_t>(row, row + width))
              << "subsampling " << subsampling << ", " << expected->Width << " wide, plane " << k << ", row " << y;
        }
      }
    }
  }
}

TEST(PackedPicture, BlackTakesLittleAndEqualRowsPackTheSame) {
  const OwnedPicture black(YuvShape(1014, 734, TJSAMP_420));
  const PackedPicture packed = PackedPicture::Pack(black.picture);
  EXPECT_LT(packed.PackedSize(), black.picture.Size / 50);
  const OwnedPicture a = Pictured(64, 48, TJSAMP_420, 3, false);
  OwnedPicture b = a;
  b.picture.Plane(0)[5 * 64 + 9] ^= 1;
  const PackedPicture packed_a = PackedPicture::Pack(a.picture), packed_b = PackedPicture::Pack(b.picture);
  const auto same = [](std::span<const std::uint8_t> x, std::span<const std::uint8_t> y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  };
  EXPECT_TRUE(same(packed_a.PackedRow(0, 4), packed_b.PackedRow(0, 4)));
  EXPECT_FALSE(same(packed_a.PackedRow(0, 5), packed_b.PackedRow(0, 5)));
  EXPECT_TRUE(same(packed_a.PackedRow(2, 5), packed_b.PackedRow(2, 5)));
}

// One sample changed anywhere, in every subsampling: the packed pictures
// differ where their planes do, and drawing that area of the new one over
// the old gives the new one exactly. Pictures taller than a band of rows,
// noise throughout, so that a band's edge drawn differently would show.
TEST(PackedPicture, ChangedAreaAndPixelsAsTheirPlanes) {
  struct Change {
    int plane, x, y;  // one byte changed, in plane coordinates
  };
  for (int subsampling : {TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_GRAY, TJSAMP_440, TJSAMP_411}) {
    for (const Change c : {Change{0, 0, 0}, Change{0, 37, 65}, Change{0, 79, 299}, Change{1, 5, 31},
                           Change{2, 0, 130}, Change{1, 19, 3}}) {
      const OwnedPicture a = Pictured(80, 300, subsampling, 7, c.plane != 1);
      if (c.plane >= a.picture.PlaneCount) continue;
      OwnedPicture b = a;
      const auto i = static_cast<std::size_t>(c.plane);
      const int x = std::min(c.x, b.picture.PlaneWidth[i] - 1), y = std::min(c.y, b.picture.PlaneHeight[i] - 1);
      b.picture.Plane(c.plane)[y * b.picture.PlaneWidth[i] + x] ^= 0x55;
      const PackedPicture packed_a = PackedPicture::Pack(a.picture), packed_b = PackedPicture::Pack(b.picture);

      const PictureArea area = ChangedArea(packed_a, packed_b);
      const PictureArea plain_area = ChangedArea(a.picture, b.picture);
      ASSERT_TRUE(area.X == plain_area.X && area.Y == plain_area.Y && area.Width == plain_area.Width &&
                  area.Height == plain_area.Height)
          << "subsampling " << subsampling << ", plane " << c.plane << " at " << x << "," << y;
      EXPECT_TRUE(ChangedArea(packed_a, packed_a).Empty());

      JpegDecoder plain;
      PackedConverter converter;
      const int pitch = 80 * 4;
      std::vector<std::uint8_t> expected(pitch * 300), whole(pitch * 300), patched(pitch * 300);
      plain.ConvertYuv(b.picture, expected.data(), pitch, PixelOrder::Bgrx);
      converter.Convert(packed_b, {0, 0, 80, 300}, whole.data(), pitch, PixelOrder::Bgrx);
      EXPECT_EQ(whole, expected) << "subsampling " << subsampling << ": the whole picture";
      converter.Convert(packed_a, {0, 0, 80, 300}, patched.data(), pitch, PixelOrder::Bgrx);
      converter.Convert(packed_b, area, patched.data(), pitch, PixelOrder::Bgrx);
      EXPECT_EQ(patched, expected) << "subsampling " << subsampling << ", plane " << c.plane << " at " << x << ","
                                   << y << ": area " << area.X << "," << area.Y << " " << area.Width << "x"
                                   << area.Height;
    }
  }
}

// Black (0 in luma, 128 in chroma) around noise of a different width in
// each band of rows, for every subsampling: the black at the sides, written
// without TurboJPEG, must be the pixels it would have made, and the noise
// exactly its own, for the whole picture and for areas on and off whole
// chroma samples.
TEST(PackedPicture, BlackAroundThePictureTurnsOutAsTurboJpegMakesIt) {
  for (int subsampling : {TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_GRAY, TJSAMP_440, TJSAMP_411}) {
    OwnedPicture owned = Pictured(200, 300, subsampling, 5, true);
    YuvPicture& picture = owned.picture;
    for (int k = 0; k < picture.PlaneCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const int across = SpanAcross(picture, k), down = SpanDown(picture, k);
      for (int y = 0; y < picture.PlaneHeight[i]; ++y) {
        // The noise narrows and widens down the picture, and stops below row 250.
        const int band = y * down / 50;
        const int from = (20 + band * 13) / across, to = (180 - band * 7) / across;
        for (int x = 0; x < picture.PlaneWidth[i]; ++x) {
          if (x < from || x >= to || y * down >= 250) picture.Plane(k)[y * picture.PlaneWidth[i] + x] = k == 0 ? 0 : 128;
        }
      }
    }
    const PackedPicture packed = PackedPicture::Pack(picture);
    JpegDecoder plain;
    PackedConverter converter;
    for (const PictureArea area : {PictureArea{0, 0, 200, 300}, PictureArea{8, 4, 180, 290}, PictureArea{3, 1, 195, 297}}) {
      const int pitch = area.Width * 4;
      std::vector<std::uint8_t> expected(static_cast<std::size_t>(pitch * area.Height)), got(expected.size());
      plain.ConvertYuvAt(picture, area, expected.data(), pitch, PixelOrder::Xrgb);
      converter.ConvertAt(packed, area, got.data(), pitch, PixelOrder::Xrgb);
      EXPECT_EQ(got, expected) << "subsampling " << subsampling << ", area " << area.X << "," << area.Y << " "
                               << area.Width << "x" << area.Height;
    }
  }
}

TEST(PackedPicture, DifferentLayoutsDifferEverywhere) {
  const PackedPicture a = PackedPicture::Pack(Pictured(64, 48, TJSAMP_420, 1, true).picture);
  const PackedPicture b = PackedPicture::Pack(Pictured(64, 48, TJSAMP_444, 1, true).picture);
  const PictureArea all = ChangedArea(a, b);
  EXPECT_EQ(all.X, 0);
  EXPECT_EQ(all.Y, 0);
  EXPECT_EQ(all.Width, 64);
  EXPECT_EQ(all.Height, 48);
}

}  // namespace
}  // namespace velmo
