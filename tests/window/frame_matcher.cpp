#include "frame_matcher.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/picture_scale.h"
#include "viewer/embedded_frames.h"
#include "viewer/jpeg_decoder.h"

namespace velmo::testing {
namespace {

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr int kStride = 2;               // sample every other pixel each way
constexpr int kNoise = 24;               // summed channel difference still taken as equal
// Neighbouring frames differ in at least a few thousandths of the picture
// (one small part taken off); the frame on screen in full differs in none.
constexpr double kSameFrame = 0.001;

bool Differs(std::uint32_t a, std::uint32_t b) {
  const int d = std::abs(int(a & 0xFF) - int(b & 0xFF)) +
                std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
                std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
  return d > kNoise;
}

int SampleWidth(const Screenshot& shot) { return std::min(VisibleWidth, shot.width - SurfaceBorder); }
int SampleHeight(const Screenshot& shot) { return std::min(VisibleHeight, shot.height - SurfaceBorder); }

long Samples(const Screenshot& shot) {
  const long w = std::max(0, SampleWidth(shot)), h = std::max(0, SampleHeight(shot));
  return ((w + kStride - 1) / kStride) * ((h + kStride - 1) / kStride);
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

long FrameMatcher::Differing(const Screenshot& shot, int frame, long limit) const {
  const auto& reference = frames_[static_cast<std::size_t>(frame)];
  const int width = SampleWidth(shot);
  const int height = SampleHeight(shot);
  long differing = 0;
  for (int y = 0; y < height; y += kStride) {
    for (int x = 0; x < width; x += kStride) {
      differing += Differs(shot.At(x + SurfaceBorder, y + SurfaceBorder),
                           reference[static_cast<std::size_t>(y) * kFrameWidth + x]);
    }
    if (differing > limit) break;
  }
  return differing;
}

double FrameMatcher::Distance(const Screenshot& shot, int frame) const {
  const long samples = Samples(shot);
  if (samples == 0) return 1.0;
  return static_cast<double>(Differing(shot, frame, samples)) / static_cast<double>(samples);
}

std::optional<int> FrameMatcher::Match(const Screenshot& shot) const {
  const long samples = Samples(shot);
  if (samples < static_cast<long>(VisibleWidth / kStride) * (VisibleHeight / kStride)) {
    return std::nullopt;  // not the whole picture
  }
  const auto limit = static_cast<long>(kSameFrame * static_cast<double>(samples));
  for (int i = 0; i < FrameCount; ++i) {
    if (Differing(shot, i, limit) <= limit) return i;  // neighbours differ by more: at most one fits
  }
  return std::nullopt;
}

}  // namespace velmo::testing
