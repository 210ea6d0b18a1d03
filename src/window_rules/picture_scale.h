#pragma once

namespace velmo {

// Geometry of the window and its picture surface, in pixels (15 twips each).
inline constexpr int ClientWidth = 1018;   // 15270 twips
inline constexpr int ClientHeight = 736;   // 11040 twips
inline constexpr int SurfaceBorder = 2;    // sunken edge around the drawing area
inline constexpr int DrawingWidth = 1014;  // 15210 twips
inline constexpr int DrawingHeight = 764;  // 11460 twips; its last 30 rows lie below the window

// Part of a frame that can ever be seen: the drawing area cut by the client area.
inline constexpr int VisibleWidth = DrawingWidth;
inline constexpr int VisibleHeight = ClientHeight - SurfaceBorder;

// Pointer positions are reported in picture units: 1021.98 twips across and
// 384 twips down, from the top-left corner of the drawing area.
inline constexpr double TwipsPerPixel = 15.0;
inline constexpr double TwipsPerUnitX = 1021.98;
inline constexpr double TwipsPerUnitY = 384.0;

struct PicturePoint {
  float X = 0;
  float Y = 0;
};

// Client-area pixel position to picture units. Any int is a position the
// window may report while the pointer is dragged off it, so the arithmetic
// is in double from the start: taking the border off an int overflowed at
// the low end of its range.
constexpr PicturePoint ToPictureUnits(int client_x, int client_y) {
  return {static_cast<float>((static_cast<double>(client_x) - SurfaceBorder) * TwipsPerPixel / TwipsPerUnitX),
          static_cast<float>((static_cast<double>(client_y) - SurfaceBorder) * TwipsPerPixel / TwipsPerUnitY)};
}

// The same for a window drawn at `scale` device pixels a picture pixel
// (a high-density screen): the position is that of the picture pixel whose
// block the pointer is on, so the pace and the clicks are those of the
// window at its own size. Rounds toward minus infinity, for positions left
// of and above the window too.
constexpr PicturePoint ToPictureUnits(int device_x, int device_y, int scale) {
  const auto unscale = [scale](int device) {
    const long long d = device, n = scale < 1 ? 1 : scale;
    return static_cast<int>(d >= 0 ? d / n : -((-d + n - 1) / n));
  };
  return ToPictureUnits(unscale(device_x), unscale(device_y));
}

}  // namespace velmo
