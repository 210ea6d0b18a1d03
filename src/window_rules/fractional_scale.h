#pragma once

#include <utility>
#include <vector>

namespace velmo {

// Fractional scales come in 120ths (Wayland's wp_fractional_scale_v1): 180
// is 1.5 device pixels a window pixel.
inline constexpr int ScaleDenominator = 120;

// Device pixels `length` window pixels cover at `scale` 120ths: the length
// times the scale, rounded half up, as compositors size a surface's
// pixels on the screen.
constexpr int DeviceLength(int length, int scale) {
  const long long product = static_cast<long long>(length) * scale;
  return static_cast<int>((product + ScaleDenominator / 2) / ScaleDenominator);
}

// The window drawn at a fractional scale by nearest sampling along one
// axis: each device pixel shows exactly one window pixel, the one under its
// centre, so its colour is that pixel's and never a mix of two. Any
// filtering blends neighbouring colours into a soft picture; this is the
// sharpest a fraction allows, the window pixels becoming runs of the two
// whole lengths around the scale (1 and 2 device pixels at 1.5).
class NearestAxis {
 public:
  // `length` window pixels at `scale` 120ths (more than 0).
  NearestAxis(int length, int scale);

  // Device pixels along the axis.
  int Device() const { return static_cast<int>(source_.size()); }
  // The window pixel device pixel `device` shows.
  int Source(int device) const { return source_[static_cast<std::size_t>(device)]; }
  // The device pixels [first, end) that show window pixels [begin, end):
  // empty where a scale below 1 leaves those window pixels out.
  std::pair<int, int> Span(int begin, int end) const {
    return {first_[static_cast<std::size_t>(begin)], first_[static_cast<std::size_t>(end)]};
  }

 private:
  std::vector<int> source_;  // by device pixel
  std::vector<int> first_;   // by window pixel, and the device length at the end
};

// Both axes of a window of `width` x `height` pixels at `scale` 120ths.
struct NearestGrid {
  NearestGrid(int width, int height, int scale) : Scale(scale), Columns(width, scale), Rows(height, scale) {}
  int Scale;
  NearestAxis Columns, Rows;
};

}  // namespace velmo
