#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures/yuv_picture.h"

namespace velmo {

struct JpegError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JpegSize {
  int Width = 0;
  int Height = 0;
};

// Byte order of one display pixel; X is a byte left as 0xFF.
enum class PixelOrder { Bgrx, Rgbx, Xbgr, Xrgb, Bgr, Rgb };

// Bytes of one display pixel in that order.
int PixelSize(PixelOrder order);

// A TurboJPEG decompressor, freed on every path. Decodes from memory into
// the JPEG's own planes, which it turns into display pixels of any
// PixelOrder later (only the area that changed, where asked); or at once into
// B, G, R, X pixels, as the tests and benchmarks compare with. Not for two
// threads at once.
class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  JpegSize ReadSize(std::span<const std::uint8_t> jpeg);

  // Decodes into `pixels`, which holds Width * Height * 4 bytes with rows
  // `pitch` bytes apart. Throws JpegError on a damaged picture.
  void DecodeBgrx(std::span<const std::uint8_t> jpeg, std::span<std::uint8_t> pixels, int pitch);

  // The plane layout the picture decodes to, from its header alone.
  YuvPicture ReadYuvShape(std::span<const std::uint8_t> jpeg);

  // Decodes the whole picture into the JPEG's own planes, held in `buffer`
  // (resized to fit). Throws JpegError on a damaged picture.
  YuvPicture DecodeYuv(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& buffer);
  // The same into `bytes`, which holds ReadYuvShape(jpeg).Size bytes.
  YuvPicture DecodeYuvInto(std::span<const std::uint8_t> jpeg, std::uint8_t* bytes);

  // Turns planes into display pixels: `pixels` points at the top-left pixel
  // of a target with rows `pitch` bytes apart, room for the whole picture.
  void ConvertYuv(const YuvPicture& picture, std::uint8_t* pixels, int pitch, PixelOrder order);

  // The same for `area` of the picture only (on whole chroma samples, as
  // ChangedArea gives it): `pixels` still points at the picture's top-left.
  void ConvertYuv(const YuvPicture& picture, const PictureArea& area, std::uint8_t* pixels, int pitch,
                  PixelOrder order);

  // The same with `corner` pointing at the area's own top-left pixel: the
  // target need hold only the area.
  void ConvertYuvAt(const YuvPicture& picture, const PictureArea& area, std::uint8_t* corner, int pitch,
                    PixelOrder order);

 private:
  void* handle_;
};

}  // namespace velmo
