#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/jpeg_decoder.h"
#include "pictures/yuv_picture.h"

namespace velmo {

// A picture's planes kept row by row as runs of one byte and stretches of
// bytes as they are. The frames are mostly black, so a frame takes about a
// sixth of its planes; any part of any row unpacks with a fill and a copy
// per run, so an area is turned into pixels without unpacking the rest.
// Equal rows pack to equal bytes.
class PackedPicture {
 public:
  PackedPicture() = default;
  // A picture of this layout whose rows are not there yet: they read as zeros.
  explicit PackedPicture(const YuvPicture& shape);
  // Packs the planes of `picture`.
  static PackedPicture Pack(const YuvPicture& picture);
  // Packs the top-left `width` x `height` part of it (all of it, if
  // smaller), laid out as CroppedShape gives it, without cutting it first.
  static PackedPicture Pack(const YuvPicture& picture, int width, int height);

  // The layout of the planes, without bytes.
  const YuvPicture& Shape() const { return shape_; }
  // Bytes held, the row index included.
  std::size_t PackedSize() const {
    return bytes_.size() + row_starts_.size() * sizeof(std::uint32_t) +
           (black_before_.size() + black_after_.size()) * sizeof(std::uint16_t);
  }

  // Writes samples [from, to) of row `y` of plane `k` to `out`.
  void UnpackRow(int k, int y, int from, int to, std::uint8_t* out) const;
  // The packed bytes of that row, empty before the rows are there.
  std::span<const std::uint8_t> PackedRow(int k, int y) const;
  // Samples at the start and at the end of that row that are black's (0 in
  // luma, 128 in chroma), or fewer (those packed as a run); none before the
  // rows are there.
  int BlackBefore(int k, int y) const;
  int BlackAfter(int k, int y) const;

 private:
  std::size_t RowIndex(int k, int y) const;

  YuvPicture shape_;
  std::vector<std::uint32_t> row_starts_;  // where each plane row starts in `bytes_`, then the end
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint16_t> black_before_, black_after_;  // per plane row
};

// Where two packed pictures differ, as ChangedArea of their planes gives it.
PictureArea ChangedArea(const PackedPicture& a, const PackedPicture& b);

// Turns areas of packed pictures into display pixels, one band of rows at
// a time: the band is unpacked into planes of its own, small beside a whole
// picture, and TurboJPEG turns those into pixels as it would the whole.
class PackedConverter {
 public:
  // `pixels` points at the picture's top-left pixel, rows `pitch` bytes
  // apart, room for the whole picture.
  void Convert(const PackedPicture& picture, const PictureArea& area, std::uint8_t* pixels, int pitch,
               PixelOrder order);
  // The same with `corner` pointing at the area's own top-left pixel.
  void ConvertAt(const PackedPicture& picture, const PictureArea& area, std::uint8_t* corner, int pitch,
                 PixelOrder order);

 private:
  // `width` pixels of black in `order`, as black planes turn into.
  const std::uint8_t* BlackRow(PixelOrder order, int width);

  JpegDecoder decoder_;
  std::vector<std::uint8_t> band_;
  std::vector<std::uint8_t> black_row_;
  PixelOrder black_order_ = PixelOrder::Bgrx;
};

}  // namespace velmo
