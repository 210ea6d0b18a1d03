#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo::bench {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Something drawn on the screen, as the X server reported it, and when we
// heard of it (milliseconds on the steady clock).
struct Paint {
  double at_ms = 0;
  Rect area;
  unsigned long serial = 0;  // our last request the server had handled when it drew
};

// Milliseconds on the steady clock.
double NowMs();

// Watches a whole X screen without polling it: the server reports every
// drawing (Damage extension), and pixels are read through shared memory.
class ScreenWatch {
 public:
  explicit ScreenWatch(const std::string& display);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // Process id of the X server at the other end of the connection.
  pid_t ServerPid() const;

  unsigned long Root() const;

  // Mapped top-level windows, biggest first.
  std::vector<unsigned long> TopLevelWindows();

  // A window's inside, in screen coordinates.
  std::optional<Rect> Inside(unsigned long window);

  // Waits up to `timeout_ms` for drawing; appends what arrived (possibly nothing).
  void WaitPaints(std::vector<Paint>& out, double timeout_ms);

  // Reads a part of the screen (B, G, R, X per pixel); what was queued of
  // reported drawing is appended to `before` first. Drawing with a serial
  // below `*serial` happened before the pixels were read, the rest after.
  bool Grab(const Rect& area, std::vector<std::uint32_t>& pixels, std::vector<Paint>& before,
            unsigned long* serial = nullptr);

 private:
  // Gives back the shared-memory image, if there is one.
  void ReleaseShmImage();

  // Takes reported drawing off the queue; `read_more` also reads what the
  // server has sent since.
  void Drain(std::vector<Paint>& out, bool read_more);
  void* display_;         // Display*
  int damage_event_ = 0;  // first event code of the Damage extension
  unsigned long damage_ = 0;
  void* shm_image_ = nullptr;  // XImage* over a shared segment, made for the biggest grab yet
  int shm_id_ = -1;
  void* shm_info_ = nullptr;   // XShmSegmentInfo*
  int shm_width_ = 0;
  int shm_height_ = 0;
};

}  // namespace velmo::bench
