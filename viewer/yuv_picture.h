#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo {

// A picture kept as the JPEG's own luma and chroma planes: about 1.5 bytes a
// pixel instead of 4, turned into display pixels only when shown.
struct YuvPicture {
  int Width = 0;
  int Height = 0;
  int Subsampling = 0;  // TurboJPEG's TJSAMP code
  int PlaneCount = 0;   // 3, or 1 for a grey picture
  std::array<int, 3> PlaneWidth{};
  std::array<int, 3> PlaneHeight{};
  std::array<std::size_t, 3> PlaneOffset{};  // where each plane starts in Bytes
  std::vector<std::uint8_t> Bytes;           // the planes, rows unpadded

  const std::uint8_t* Plane(int k) const { return Bytes.data() + PlaneOffset[static_cast<std::size_t>(k)]; }
  std::uint8_t* Plane(int k) { return Bytes.data() + PlaneOffset[static_cast<std::size_t>(k)]; }

  // Lays out planes for a picture of this size and subsampling, keeping the
  // byte buffer's capacity when it is large enough already.
  void Shape(int width, int height, int subsampling);
};

// The top-left `width` x `height` part of `full` (or all of it, if smaller),
// in planes of exactly that size: what is never shown is not kept.
YuvPicture CropYuv(const YuvPicture& full, int width, int height);

}  // namespace velmo
