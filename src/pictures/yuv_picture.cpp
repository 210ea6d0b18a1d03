#include "pictures/yuv_picture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <utility>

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
      std::memmove(part.Plane(k) + static_cast<std::size_t>(y) * row_bytes,
                  full.Plane(k) + static_cast<std::size_t>(y) * static_cast<std::size_t>(full.PlaneWidth[i]),
                  row_bytes);
    }
  }
}

bool SameLayout(const YuvPicture& a, const YuvPicture& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Subsampling == b.Subsampling &&
         a.PlaneWidth == b.PlaneWidth && a.PlaneHeight == b.PlaneHeight;
}

// A grey picture's one plane spans a pixel a sample, asked of any plane.
int SpanAcross(const YuvPicture& picture, int k) {
  return k == 0 || k >= picture.PlaneCount ? 1 : picture.PlaneWidth[0] / picture.PlaneWidth[static_cast<std::size_t>(k)];
}

int SpanDown(const YuvPicture& picture, int k) {
  return k == 0 || k >= picture.PlaneCount ? 1 : picture.PlaneHeight[0] / picture.PlaneHeight[static_cast<std::size_t>(k)];
}

namespace {

// First and one past the last differing byte of two rows; {n, n} when equal.
// Eight bytes at a time: most of a row is usually the same.
std::pair<int, int> DifferingSpan(const std::uint8_t* a, const std::uint8_t* b, int n) {
  auto word = [](const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  int left = 0;
  while (left + 8 <= n && word(a + left) == word(b + left)) left += 8;
  while (left < n && a[left] == b[left]) ++left;
  if (left == n) return {n, n};
  int right = n;
  while (right - 8 >= left && word(a + right - 8) == word(b + right - 8)) right -= 8;
  while (right > left && a[right - 1] == b[right - 1]) --right;
  return {left, right};
}

}  // namespace

PictureArea ChangedArea(const YuvPicture& a, const YuvPicture& b) {
  if (!SameLayout(a, b)) return {0, 0, b.Width, b.Height};
  return ChangedArea(b, [&](int k, int y) {
    const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(b.PlaneWidth[static_cast<std::size_t>(k)]);
    return RowPair{a.Plane(k) + offset, b.Plane(k) + offset};
  });
}

PictureArea ChangedArea(const YuvPicture& layout, const std::function<RowPair(int k, int y)>& rows) {
  const YuvPicture& b = layout;
  // Bounds in luma pixels, grown plane by plane.
  int left = b.Width, right = 0, top = b.Height, bottom = 0;
  for (int k = 0; k < b.PlaneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int across = SpanAcross(b, k);
    const int down = SpanDown(b, k);
    const int width = b.PlaneWidth[i];
    for (int y = 0; y < b.PlaneHeight[i]; ++y) {
      const auto [row_a, row_b, same_before] = rows(k, y);
      const auto rest = static_cast<std::size_t>(width - same_before);
      if (row_a == nullptr || std::memcmp(row_a + same_before, row_b + same_before, rest) == 0) continue;
      const auto [from, to] = DifferingSpan(row_a + same_before, row_b + same_before, width - same_before);
      left = std::min(left, (same_before + from) * across);
      right = std::max(right, (same_before + to) * across);
      top = std::min(top, y * down);
      bottom = std::max(bottom, (y + 1) * down);
    }
  }
  if (left >= right || top >= bottom) return {};
  // Whole chroma samples, so that each pixel turns out as in the whole picture.
  const int across = SpanAcross(b, 1), down = SpanDown(b, 1);
  left = left / across * across;
  top = top / down * down;
  right = std::min(b.Width, (right + across - 1) / across * across);
  bottom = std::min(b.Height, (bottom + down - 1) / down * down);
  return {left, top, right - left, bottom - top};
}

}  // namespace velmo
