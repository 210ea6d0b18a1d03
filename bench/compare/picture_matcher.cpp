#include "picture_matcher.h"

#include <cstdlib>

#include "viewer/embedded_frames.h"
#include "viewer/jpeg_decoder.h"

namespace velmo::bench {
namespace {

constexpr int kStep = 7;                // a sample every 7 pixels each way
constexpr int kClearlyOff = 90;         // sum over the three channels
constexpr double kAllowedOff = 0.01;    // pointer, edges of colour

int Difference(std::uint32_t a, std::uint32_t b) {
  return std::abs(int(a & 0xFF) - int(b & 0xFF)) + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
         std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
}

}  // namespace

PictureMatcher::PictureMatcher(int width, int height) : width_(width), height_(height) {
  for (int y = kStep / 2; y < height; y += kStep) {
    for (int x = kStep / 2; x < width; x += kStep) points_.push_back(static_cast<std::size_t>(y) * width + x);
  }
  JpegDecoder decoder;
  const auto encoded = EmbeddedFrames();
  for (int f = 0; f < FrameCount; ++f) {
    const JpegSize size = decoder.ReadSize(encoded[static_cast<std::size_t>(f)]);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(size.Width) * size.Height);
    decoder.DecodeBgrx(encoded[static_cast<std::size_t>(f)],
                       {reinterpret_cast<std::uint8_t*>(frame.data()), frame.size() * 4}, size.Width * 4);
    auto& samples = samples_[static_cast<std::size_t>(f)];
    for (std::size_t p : points_) {
      const std::size_t x = p % static_cast<std::size_t>(width), y = p / static_cast<std::size_t>(width);
      samples.push_back(frame[y * static_cast<std::size_t>(size.Width) + x]);
    }
  }
}

double PictureMatcher::Mismatch(const std::vector<std::uint32_t>& pixels, int frame) const {
  const auto& samples = samples_[static_cast<std::size_t>(frame)];
  std::size_t off = 0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (Difference(pixels[points_[i]], samples[i]) > kClearlyOff) ++off;
  }
  return static_cast<double>(off) / static_cast<double>(points_.size());
}

std::optional<int> PictureMatcher::Match(const std::vector<std::uint32_t>& pixels) const {
  std::optional<int> best;
  double best_off = kAllowedOff;
  for (int f = 0; f < FrameCount; ++f) {
    const double off = Mismatch(pixels, f);
    if (off <= best_off) best = f, best_off = off;
  }
  return best;
}

}  // namespace velmo::bench
