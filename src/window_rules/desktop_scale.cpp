#include "window_rules/desktop_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmo {
namespace {

// Beyond this a window of 1018 x 736 pixels fits no screen made.
constexpr int kLargestScale = 8;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

int IntegerScaleForDpi(double dpi) {
  // 96 dots an inch is a scale of 1 on every desktop.
  if (!(dpi >= 2 * 96.0)) return 1;
  return static_cast<int>(std::fmin(std::floor(dpi / 96.0), kLargestScale));
}

std::optional<int> ScaleFromGdkScale(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text = Trimmed(value);
  int scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  if (error != std::errc() || end != text.data() + text.size() || scale < 1) return std::nullopt;
  return scale > kLargestScale ? kLargestScale : scale;
}

std::optional<double> XftDpiFromResources(std::string_view resources) {
  std::optional<double> dpi;
  while (!resources.empty()) {
    const auto end = std::min(resources.find('\n'), resources.size());
    const std::string_view line = Trimmed(resources.substr(0, end));
    resources.remove_prefix(std::min(end + 1, resources.size()));
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = Trimmed(line.substr(colon + 1));
    double parsed = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The last setting counts, as in the resource database.
    if (error == std::errc() && stop == value.data() + value.size() && parsed > 0) dpi = parsed;
  }
  return dpi;
}

}  // namespace velmo
