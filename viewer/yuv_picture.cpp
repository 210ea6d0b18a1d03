/*
 * Lays out planar YUV pictures from TurboJPEG's per-plane sizes and copies the top-left part of
 * one picture into a smaller one. Planes sit back to back in one buffer, with unpadded rows.
 * CopyCropped needs the part's Bytes already sized to its layout.
 */
#include "viewer/yuv_picture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace velmo {

YuvPicture YuvShape(int width, int height, int subsampling) {
  YuvPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.Subsampling = subsampling;
  picture.PlaneCount = subsampling == TJSAMP_GRAY ? 1 : 3;
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    picture.PlaneWidth[i] = k < picture.PlaneCount ? tjPlaneWidth(k, width, subsampling) : 0;
    picture.PlaneHeight[i] = k < picture.PlaneCount ? tjPlaneHeight(k, height, subsampling) : 0;
    // Each plane starts where the earlier ones end. For example, 4x2 at TJSAMP_420 gives planes of
    // 4x2, 2x1 and 2x1, so the offsets are 0, 8 and 10.
    picture.PlaneOffset[i] = picture.Size;
    picture.Size += static_cast<std::size_t>(picture.PlaneWidth[i]) * static_cast<std::size_t>(picture.PlaneHeight[i]);
  }
  return picture;
}

YuvPicture CroppedShape(const YuvPicture& full, int width, int height) {
  return YuvShape(std::min(width, full.Width), std::min(height, full.Height), full.Subsampling);
}

void CopyCropped(const YuvPicture& full, YuvPicture& part) {
  for (int k = 0; k < part.PlaneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const auto row_bytes = static_cast<std::size_t>(part.PlaneWidth[i]);
    for (int y = 0; y < part.PlaneHeight[i]; ++y) {
      // The copy goes row by row because a source row is a full plane row wide, while a
      // destination row is only the part's width.
      std::memcpy(part.Plane(k) + static_cast<std::size_t>(y) * row_bytes,
                  full.Plane(k) + static_cast<std::size_t>(y) * static_cast<std::size_t>(full.PlaneWidth[i]),
                  row_bytes);
    }
  }
}

}  // namespace velmo
