#include "window_rules/fractional_scale.h"

#include <algorithm>

namespace velmo {

NearestAxis::NearestAxis(int length, int scale) {
  const int device = DeviceLength(length, scale);
  source_.resize(static_cast<std::size_t>(device));
  first_.assign(static_cast<std::size_t>(length) + 1, device);
  for (int d = device; d-- > 0;) {
    // The centre of device pixel d, d + 1/2, lies in window pixel
    // (d + 1/2) / scale: in whole numbers, (2d + 1) * 120 / (2 scale). The
    // rounded device length may reach past the last window pixel's end.
    const long long centre = (2LL * d + 1) * ScaleDenominator / (2LL * scale);
    const int source = static_cast<int>(std::min<long long>(centre, length - 1));
    source_[static_cast<std::size_t>(d)] = source;
    first_[static_cast<std::size_t>(source)] = d;
  }
  // Window pixels no device pixel shows (scales below 1) start where the
  // next shown one does.
  for (auto x = static_cast<std::size_t>(length); x-- > 0;) first_[x] = std::min(first_[x], first_[x + 1]);
}

}  // namespace velmo
