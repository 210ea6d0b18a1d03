#include "sharp_picture.h"

#include <cstdint>
#include <thread>
#include <vector>

#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "pictures/embedded_frames.h"
#include "pictures/jpeg_decoder.h"

namespace velmo::testing {

bool ReadSteady(XClient& x, XWindowId window, testkit::Picture& shot) {
  auto grabbed = x.Grab(window);
  if (!grabbed) return false;
  const testkit::Picture before = std::exchange(shot, std::move(*grabbed));
  return before.Pixels == shot.Pixels;
}

std::optional<std::pair<int, int>> WindowCorner(const testkit::Picture& shot, const NearestGrid& grid) {
  constexpr std::uint32_t kOuter = 0xA0A0A0, kInner = 0x696969, kLight = 0xFFFFFF;
  const auto grey = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFF; };
  const int right = grid.Columns.Span(EdgeRight, EdgeRight + 1).first;
  const int picture = grid.Columns.Span(SurfaceBorder, SurfaceBorder + 1).first;
  const auto edge_at = [&](int x, int y) {
    for (int d = 0; d < picture; ++d) {
      if (grey(x + d, y + d) != (grid.Columns.Source(d) == 0 ? kOuter : kInner)) return false;
    }
    return grey(x + 1, y) == kOuter && grey(x, y + 1) == kOuter && grey(x + right - 1, y) == kOuter &&
           grey(x + right, y) == kLight;
  };
  for (int y = 0; y + picture < shot.Height; ++y) {
    for (int x = 0; x + right < shot.Width; ++x) {
      if (edge_at(x, y)) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

SharpReading ReadSharpPicture(XClient& x, XWindowId output, const NearestGrid& grid,
                              std::chrono::steady_clock::time_point give_up) {
  const FrameMatcher matcher(VisibleWidth, VisibleHeight, testkit::MatchRule{});
  // Device pixel of the screenshot showing picture pixel (x, y).
  const auto device = [&](std::pair<int, int> corner, int px, int py) {
    return std::pair{corner.first + grid.Columns.Span(SurfaceBorder + px, SurfaceBorder + px + 1).first,
                     corner.second + grid.Rows.Span(SurfaceBorder + py, SurfaceBorder + py + 1).first};
  };
  SharpReading reading;
  testkit::Picture shot, picture{VisibleWidth, VisibleHeight, {}};
  std::pair<int, int> corner;
  while (!reading.frame && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ReadSteady(x, output, shot)) continue;
    const auto found = WindowCorner(shot, grid);
    if (!found || found->first + grid.Columns.Device() > shot.Width ||
        found->second + grid.Rows.Device() > shot.Height) {
      continue;
    }
    corner = *found;
    picture.Pixels.assign(static_cast<std::size_t>(VisibleWidth) * VisibleHeight, 0);
    for (int py = 0; py < VisibleHeight; ++py) {
      for (int px = 0; px < VisibleWidth; ++px) {
        const auto [dx, dy] = device(corner, px, py);
        picture.Pixels[static_cast<std::size_t>(py) * VisibleWidth + px] = shot.At(dx, dy);
      }
    }
    reading.frame = matcher.Match(picture);
  }
  if (!reading.frame) return reading;
  // Every device pixel of the picture is the picture pixel it shows, unmixed.
  const auto [left, right] = grid.Columns.Span(SurfaceBorder, SurfaceBorder + VisibleWidth);
  const auto [top, bottom] = grid.Rows.Span(SurfaceBorder, SurfaceBorder + VisibleHeight);
  reading.device_pixels = (right - left) * (bottom - top);
  for (int dy = top; dy < bottom; ++dy) {
    for (int dx = left; dx < right; ++dx) {
      const int px = grid.Columns.Source(dx) - SurfaceBorder, py = grid.Rows.Source(dy) - SurfaceBorder;
      if (shot.At(corner.first + dx, corner.second + dy) !=
          picture.Pixels[static_cast<std::size_t>(py) * VisibleWidth + px]) {
        ++reading.soft;
      }
    }
  }
  // And the picture pixels are the frame's as the program turns it into
  // pixels, exactly: nothing on the way mixed any colours.
  JpegDecoder decoder;
  std::vector<std::uint8_t> planes;
  const YuvPicture yuv = decoder.DecodeYuv(EmbeddedFrames()[static_cast<std::size_t>(*reading.frame)], planes);
  std::vector<std::uint32_t> own(static_cast<std::size_t>(yuv.Width) * yuv.Height);
  decoder.ConvertYuv(yuv, reinterpret_cast<std::uint8_t*>(own.data()), yuv.Width * 4, PixelOrder::Bgrx);
  for (int py = 0; py < VisibleHeight; ++py) {
    for (int px = 0; px < VisibleWidth; ++px) {
      reading.changed += ((own[static_cast<std::size_t>(py) * yuv.Width + px] ^
                           picture.Pixels[static_cast<std::size_t>(py) * VisibleWidth + px]) & 0xFFFFFF) != 0;
    }
  }
  return reading;
}

}  // namespace velmo::testing
