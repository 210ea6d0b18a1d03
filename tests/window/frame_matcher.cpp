#include "frame_matcher.h"

#include <cstdlib>

#include "viewer/embedded_frames.h"
#include "viewer/jpeg_decoder.h"
#include "viewer/picture_scale.h"

namespace velmo::testing {
namespace {

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr int kStride = 3;                // sample every third pixel each way
constexpr double kSameFrame = 2.0;        // the window copies frames unchanged

int ChannelDifference(std::uint32_t a, std::uint32_t b) {
  return std::abs(int(a & 0xFF) - int(b & 0xFF)) + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
         std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
}

}  // namespace

FrameMatcher::FrameMatcher() {
  JpegDecoder decoder;
  const auto encoded = EmbeddedFrames();
  for (int i = 0; i < FrameCount; ++i) {
    auto& frame = frames_[static_cast<std::size_t>(i)];
    frame.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    decoder.DecodeBgrx(encoded[static_cast<std::size_t>(i)],
                       {reinterpret_cast<std::uint8_t*>(frame.data()), frame.size() * 4},
                       kFrameWidth * 4);
    for (auto& pixel : frame) pixel &= 0xFFFFFFu;
  }
}

double FrameMatcher::Distance(const Screenshot& shot, int frame) const {
  const auto& reference = frames_[static_cast<std::size_t>(frame)];
  const int width = std::min(VisibleWidth, shot.width - SurfaceBorder);
  const int height = std::min(VisibleHeight, shot.height - SurfaceBorder);
  long long total = 0;
  long long samples = 0;
  for (int y = 0; y < height; y += kStride) {
    for (int x = 0; x < width; x += kStride) {
      total += ChannelDifference(shot.At(x + SurfaceBorder, y + SurfaceBorder),
                                 reference[static_cast<std::size_t>(y) * kFrameWidth + x]);
      ++samples;
    }
  }
  return samples == 0 ? 255.0 : static_cast<double>(total) / (3.0 * static_cast<double>(samples));
}

std::optional<int> FrameMatcher::Match(const Screenshot& shot) const {
  std::optional<int> best;
  double best_distance = kSameFrame;
  for (int i = 0; i < FrameCount; ++i) {
    const double d = Distance(shot, i);
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

}  // namespace velmo::testing
