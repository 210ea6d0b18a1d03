#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace velmo {

struct JpegError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JpegSize {
  int Width = 0;
  int Height = 0;
};

// A TurboJPEG decompressor, freed on every path. Decodes from memory into
// 32-bit pixels laid out B, G, R, X (SDL's RGB888 on little-endian machines).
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

 private:
  void* handle_;
};

}  // namespace velmo
