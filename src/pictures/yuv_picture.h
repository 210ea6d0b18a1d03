#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace velmo {

// A picture kept as the JPEG's own luma and chroma planes: about 1.5 bytes a
// pixel instead of 4, turned into display pixels only when shown. The bytes
// belong to someone else (a decode buffer, the frame store).
struct YuvPicture {
  int Width = 0;
  int Height = 0;
  int Subsampling = 0;  // TurboJPEG's TJSAMP code
  int PlaneCount = 0;   // 3, or 1 for a grey picture
  std::array<int, 3> PlaneWidth{};
  std::array<int, 3> PlaneHeight{};
  std::array<std::size_t, 3> PlaneOffset{};  // where each plane starts in Bytes
  std::size_t Size = 0;                      // bytes of all planes, rows unpadded
  std::uint8_t* Bytes = nullptr;

  const std::uint8_t* Plane(int k) const { return Bytes + PlaneOffset[static_cast<std::size_t>(k)]; }
  std::uint8_t* Plane(int k) { return Bytes + PlaneOffset[static_cast<std::size_t>(k)]; }
};

// The plane layout of a picture of this size and subsampling, without bytes.
YuvPicture YuvShape(int width, int height, int subsampling);

// The layout of the top-left `width` x `height` part of `full` (all of it,
// if smaller): what is never shown need not be kept.
YuvPicture CroppedShape(const YuvPicture& full, int width, int height);

// Copies that part of `full` into `part`, which has its layout and bytes.
// They may start at the same byte (cutting a picture down where it lies):
// each row moves only towards the start.
void CopyCropped(const YuvPicture& full, YuvPicture& part);

// Whether two pictures have the same size and planes.
bool SameLayout(const YuvPicture& a, const YuvPicture& b);

// How many luma pixels one sample of plane `k` spans, across and down.
int SpanAcross(const YuvPicture& picture, int k);
int SpanDown(const YuvPicture& picture, int k);

// A rectangle of a picture, in luma pixels.
struct PictureArea {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Where two pictures differ: the smallest area, on whole chroma samples,
// outside which they are the same; empty when they are equal, all of `b`
// when their layouts differ. Turning only this part of `b` into pixels over
// those of `a` gives all of `b`.
PictureArea ChangedArea(const YuvPicture& a, const YuvPicture& b);

// The same for two pictures of `layout` kept some other way: `rows` gives
// row `y` of plane `k` of each, or two nulls where the rows are known to be
// the same. Rows are asked for in order, and are read before the next ask.
struct RowPair {
  const std::uint8_t* A = nullptr;
  const std::uint8_t* B = nullptr;
  int From = 0;  // the rows are the same before this sample, whatever the bytes there hold
};
PictureArea ChangedArea(const YuvPicture& layout, const std::function<RowPair(int k, int y)>& rows);

}  // namespace velmo
