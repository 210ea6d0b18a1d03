#include "kit/screen/frame_matcher.h"

#include <cstdlib>

#include "pictures/frame_size.h"
#include "window_rules/picture_scale.h"
#include "pictures/embedded_frames.h"
#include "pictures/jpeg_decoder.h"

namespace velmo::testkit {
namespace {

int Difference(std::uint32_t a, std::uint32_t b) {
  return std::abs(int(a & 0xFF) - int(b & 0xFF)) + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
         std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
}

int SamplesAcross(int length, const MatchRule& rule) {
  return length > rule.First ? (length - rule.First + rule.Step - 1) / rule.Step : 0;
}

}  // namespace

FrameMatcher::FrameMatcher(int width, int height, const MatchRule& rule)
    : width_(width),
      height_(height),
      rule_(rule),
      columns_(SamplesAcross(width, rule)),
      rows_(SamplesAcross(height, rule)) {
  JpegDecoder decoder;
  const auto encoded = EmbeddedFrames();
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(FrameWidth) * FrameHeight);
  for (int f = 0; f < FrameCount; ++f) {
    decoder.DecodeBgrx(encoded[static_cast<std::size_t>(f)],
                       {reinterpret_cast<std::uint8_t*>(frame.data()), frame.size() * 4}, FrameWidth * 4);
    auto& samples = samples_[static_cast<std::size_t>(f)];
    samples.reserve(static_cast<std::size_t>(columns_) * rows_);
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        const int x = rule.First + c * rule.Step, y = rule.First + r * rule.Step;
        samples.push_back(frame[static_cast<std::size_t>(y) * FrameWidth + x] & 0xFFFFFFu);
      }
    }
  }
}

long FrameMatcher::Differing(const Picture& picture, int frame, long limit) const {
  const auto& samples = samples_[static_cast<std::size_t>(frame)];
  long differing = 0;
  std::size_t i = 0;
  for (int r = 0; r < rows_ && differing <= limit; ++r) {
    const int y = rule_.First + r * rule_.Step;
    for (int c = 0; c < columns_; ++c, ++i) {
      differing += Difference(picture.At(rule_.First + c * rule_.Step, y), samples[i]) > rule_.Noise;
    }
  }
  return differing;
}

double FrameMatcher::Mismatch(const Picture& picture, int frame) const {
  const long samples = static_cast<long>(columns_) * rows_;
  if (picture.Width < width_ || picture.Height < height_ || samples == 0) return 1.0;
  return static_cast<double>(Differing(picture, frame, samples)) / static_cast<double>(samples);
}

std::optional<int> FrameMatcher::Match(const Picture& picture) const {
  if (picture.Width < width_ || picture.Height < height_) return std::nullopt;  // not the whole picture
  long limit = static_cast<long>(rule_.AllowedOff * static_cast<double>(columns_) * rows_);
  std::optional<int> best;
  for (int f = 0; f < FrameCount; ++f) {
    // Counting stops once a frame is no better than the best so far.
    const long differing = Differing(picture, f, limit);
    if (differing <= limit && (!best || differing < limit)) {
      best = f;
      limit = differing;
    }
  }
  return best;
}

}  // namespace velmo::testkit
