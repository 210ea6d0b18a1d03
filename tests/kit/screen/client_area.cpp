#include "kit/screen/client_area.h"

#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"

namespace velmo::testkit {
namespace {

// The grey level of a pixel read back (its blue byte).
int Grey(const Picture& shot, int x, int y) { return static_cast<int>(shot.At(x, y) & 0xFF); }

bool EdgeAt(const Picture& shot, int x, int y) {
  for (int step = 0; step <= 8; ++step) {
    const int across = 2 + step * (EdgeRight - 4) / 8;
    const int down = 2 + step * (ClientHeight - 4) / 8;
    if (Grey(shot, x + across, y) != SunkenEdge[0].Grey || Grey(shot, x + across, y + 1) != SunkenEdge[2].Grey ||
        Grey(shot, x, y + down) != SunkenEdge[1].Grey || Grey(shot, x + 1, y + down) != SunkenEdge[3].Grey ||
        Grey(shot, x + EdgeRight, y + down) != SunkenEdge[5].Grey ||
        Grey(shot, x + EdgeRight - 1, y + down) != SunkenEdge[7].Grey) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Rect> FindClientArea(const Picture& shot) {
  for (int y = 0; y + ClientHeight <= shot.Height; ++y) {
    for (int x = 0; x + ClientWidth <= shot.Width; ++x) {
      if (Grey(shot, x, y) == SunkenEdge[0].Grey && EdgeAt(shot, x, y)) return Rect{x, y, ClientWidth, ClientHeight};
    }
  }
  return std::nullopt;
}

}  // namespace velmo::testkit
