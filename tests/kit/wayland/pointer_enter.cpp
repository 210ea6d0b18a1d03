#include "kit/wayland/pointer_enter.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "kit/x/x_client.h"

namespace velmo::testkit {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool Inside(const Rect& r, int x, int y) { return x >= r.X && y >= r.Y && x < r.X + r.Width && y < r.Y + r.Height; }

// The screen's bottom-right pixel, where the output window is not (a screen
// larger than the output), else its top-left one.
std::pair<int, int> SpotOff(const Rect& screen, const Rect& output) {
  if (!Inside(output, screen.Width - 1, screen.Height - 1)) return {screen.Width - 1, screen.Height - 1};
  return {0, 0};
}

// Reads `area` of the root window until two reads 50 ms apart agree (at
// most about a second); false when it never settles.
bool SteadyRead(XClient& x, const Rect& area, Picture& out) {
  Picture before;
  if (!x.Grab(x.Connection().Root(), area, before)) return false;
  for (int tries = 0; tries < 20; ++tries) {
    std::this_thread::sleep_for(milliseconds(50));
    if (!x.Grab(x.Connection().Root(), area, out)) return false;
    if (out.Pixels == before.Pixels) return true;
    std::swap(before, out);
  }
  return false;
}

}  // namespace

void EnterOutputWindow(const std::string& display, XWindowId output_window, bool check_cursor) {
  XClient x(display);
  const Rect screen = x.Connection().Screen();
  const Rect output = x.Geometry(output_window);
  const auto [off_x, off_y] = SpotOff(screen, output);
  // Where the cursor is looked for: a patch of the desktop near the
  // output's top-left corner, which no window covers yet.
  const int probe_x = output.X + 40, probe_y = output.Y + 40;
  const Rect patch{probe_x - 8, probe_y - 8, 48, 48};
  if (!check_cursor) {
    x.MovePointerOnScreen(off_x, off_y);
    x.Connection().Sync();
    x.MovePointerOnScreen(probe_x, probe_y);
    x.Connection().Sync();
    return;
  }
  // Out and in again until the cursor shows, as a person moves the mouse
  // whose cursor did not follow: an Enter the compositor took before it
  // listened for the pointer is lost to it, and no client can tell when it
  // starts to listen. A compositor whose cursor never follows still fails.
  for (int tries = 0; tries < 5; ++tries) {
    x.MovePointerOnScreen(off_x, off_y);
    Picture without_cursor;
    if (!SteadyRead(x, patch, without_cursor)) continue;
    x.MovePointerOnScreen(probe_x, probe_y);
    const auto give_up = steady_clock::now() + milliseconds(1500);
    Picture now;
    while (steady_clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(20));
      if (x.Grab(x.Connection().Root(), patch, now) && now.Pixels != without_cursor.Pixels) return;
    }
  }
  throw std::runtime_error("the compositor's cursor does not follow the X pointer into its output window");
}

}  // namespace velmo::testkit
