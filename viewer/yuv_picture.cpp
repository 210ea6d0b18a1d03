#include "viewer/yuv_picture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace velmo {

void YuvPicture::Shape(int width, int height, int subsampling) {
  Width = width;
  Height = height;
  Subsampling = subsampling;
  PlaneCount = subsampling == TJSAMP_GRAY ? 1 : 3;
  std::size_t total = 0;
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    PlaneWidth[i] = k < PlaneCount ? tjPlaneWidth(k, width, subsampling) : 0;
    PlaneHeight[i] = k < PlaneCount ? tjPlaneHeight(k, height, subsampling) : 0;
    PlaneOffset[i] = total;
    total += static_cast<std::size_t>(PlaneWidth[i]) * static_cast<std::size_t>(PlaneHeight[i]);
  }
  Bytes.resize(total);
}

YuvPicture CropYuv(const YuvPicture& full, int width, int height) {
  YuvPicture part;
  part.Shape(std::min(width, full.Width), std::min(height, full.Height), full.Subsampling);
  for (int k = 0; k < part.PlaneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const auto row_bytes = static_cast<std::size_t>(part.PlaneWidth[i]);
    for (int y = 0; y < part.PlaneHeight[i]; ++y) {
      std::memcpy(part.Plane(k) + static_cast<std::size_t>(y) * row_bytes,
                  full.Plane(k) + static_cast<std::size_t>(y) * static_cast<std::size_t>(full.PlaneWidth[i]),
                  row_bytes);
    }
  }
  return part;
}

}  // namespace velmo
