// Build-time check of the frame pictures: each must be a baseline JPEG of
// FrameWidth x FrameHeight pixels (1024 x 768) with three colour components.
// Prints one line naming the first file that is not, and fails.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pictures/frame_size.h"

namespace {

using velmo::FrameHeight;
using velmo::FrameWidth;

struct FrameHeader {
  int marker = 0;  // the start-of-frame marker: 0xC0 is baseline
  int width = 0;
  int height = 0;
  int components = 0;
};

int Be16(const std::vector<unsigned char>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

// Walks the marker segments up to the first start-of-frame marker.
std::optional<FrameHeader> ReadFrameHeader(const std::vector<unsigned char>& b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const int marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const int length = Be16(b, at + 2);
    const bool start_of_frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      if (at + 10 > b.size()) return std::nullopt;
      return FrameHeader{marker, Be16(b, at + 7), Be16(b, at + 5), b[at + 9]};
    }
    if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
    at += 2 + static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

std::string Problem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be read";
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto header = ReadFrameHeader(bytes);
  if (!header) return "is not a JPEG picture";
  if (header->marker != 0xC0) return "is not a baseline JPEG (progressive or other coding)";
  if (header->width != FrameWidth || header->height != FrameHeight) {
    return "is " + std::to_string(header->width) + " x " + std::to_string(header->height) +
           " pixels, not " + std::to_string(FrameWidth) + " x " + std::to_string(FrameHeight);
  }
  if (header->components != 3) return "does not have three colour components";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (const std::string problem = Problem(argv[i]); !problem.empty()) {
      std::fprintf(stderr, "frame check: %s %s\n", argv[i], problem.c_str());
      return 1;
    }
  }
  return 0;
}
