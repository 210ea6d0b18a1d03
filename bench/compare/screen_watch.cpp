#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>

#include "kit/program/child_process.h"

namespace velmo::bench {

using testkit::NowMs;

ScreenWatch::ScreenWatch(const std::string& display) : x_(display), grabber_(x_) {
  Display* d = x_.Display();
  int damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event_, &damage_error)) {
    throw std::runtime_error("the X server lacks the Damage extension");
  }
  if (!XShmQueryExtension(d)) throw std::runtime_error("the X server lacks shared-memory images");
  // Every drawing anywhere on the screen, each reported as it happens.
  damage_ = XDamageCreate(d, x_.Root(), XDamageReportRawRectangles);
  XSync(d, False);
}

ScreenWatch::~ScreenWatch() { XDamageDestroy(x_.Display(), damage_); }

std::vector<unsigned long> ScreenWatch::TopLevelWindows() {
  std::vector<std::pair<long, unsigned long>> found;
  for (const testkit::WindowInfo& window : x_.ViewableWindows()) {
    if (!window.OverrideRedirect) {
      found.push_back({-static_cast<long>(window.Area.Width) * window.Area.Height, window.Id});
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<unsigned long> windows;
  for (const auto& [area, window] : found) windows.push_back(window);
  return windows;
}

void ScreenWatch::Drain(std::vector<Paint>& out, bool read_more) {
  Display* d = x_.Display();
  while ((read_more ? XPending(d) : XEventsQueued(d, QueuedAlready)) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == damage_event_ + XDamageNotify) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      out.push_back({NowMs(), {damage.area.x, damage.area.y, damage.area.width, damage.area.height},
                     damage.serial});
    }
  }
}

void ScreenWatch::WaitPaints(std::vector<Paint>& out, double timeout_ms) {
  const std::size_t had = out.size();
  Drain(out, true);
  if (out.size() > had || timeout_ms <= 0) return;
  pollfd fd{ConnectionNumber(x_.Display()), POLLIN, 0};
  const double deadline = NowMs() + timeout_ms;
  while (out.size() == had) {
    const double left = deadline - NowMs();
    if (left <= 0) return;
    poll(&fd, 1, std::max(1, static_cast<int>(left)));
    Drain(out, true);
  }
}

bool ScreenWatch::Grab(const Rect& area, Picture& picture, std::vector<Paint>& before, unsigned long* serial) {
  const bool read = grabber_.Grab(x_.Root(), area, picture, serial);
  // Events sent before the reply are in the queue now; reading on would
  // take in drawing done after the pixels were read.
  Drain(before, false);
  return read;
}

}  // namespace velmo::bench
