#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/x/x_connection.h"

namespace velmo::bench {

using testkit::Picture;
using testkit::Rect;

// Something drawn on the screen, as the X server reported it, and when we
// heard of it (milliseconds on the steady clock).
struct Paint {
  double at_ms = 0;
  Rect area;
  unsigned long serial = 0;  // our last request the server had handled when it drew
};

// Watches a whole X screen without polling it: the server reports every
// drawing (Damage extension), and pixels are read through shared memory.
class ScreenWatch {
 public:
  explicit ScreenWatch(const std::string& display);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  const testkit::XConnection& Connection() const { return x_; }

  // Mapped top-level windows, biggest first.
  std::vector<unsigned long> TopLevelWindows();

  // Waits up to `timeout_ms` for drawing; appends what arrived (possibly nothing).
  void WaitPaints(std::vector<Paint>& out, double timeout_ms);

  // Reads a part of the screen; what was queued of reported drawing is
  // appended to `before` first. Drawing with a serial below `*serial`
  // happened before the pixels were read, the rest after.
  bool Grab(const Rect& area, Picture& picture, std::vector<Paint>& before, unsigned long* serial = nullptr);

 private:
  // Takes reported drawing off the queue; `read_more` also reads what the
  // server has sent since.
  void Drain(std::vector<Paint>& out, bool read_more);

  testkit::XConnection x_;
  testkit::ScreenGrabber grabber_;
  int damage_event_ = 0;  // first event code of the Damage extension
  unsigned long damage_ = 0;
};

}  // namespace velmo::bench
