#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace velmo {

// One picture the compositor can read: window pixels in shared memory
// (XRGB8888, that is B, G, R, X bytes), with what it holds.
struct ShmBuffer {
  wl_buffer* Buffer = nullptr;
  std::uint8_t* Pixels = nullptr;
  int Width = 0;  // in buffer pixels
  int Height = 0;
  int Pitch = 0;
  int Scale = 1;      // buffer pixels per window pixel, each way
  int Fraction = 0;   // the fractional scale (120ths) it is drawn at, Scale 1; 0 at a whole one
  bool Busy = false;  // attached and not yet released by the compositor
  bool Edged = false; // the sunken edge is drawn
  int Slot = -1;      // the frame store slot whose picture it holds
};

// The window's buffers: each is written only while the compositor is not
// reading it (between its release and the next attach), so two let one be
// drawn while the other is on screen.
class ShmBuffers {
 public:
  explicit ShmBuffers(wl_shm* shm) : shm_(shm) {}
  ~ShmBuffers();
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;

  // A buffer of `width` x `height` window pixels at `scale`, or at
  // `fraction` 120ths (then `scale` is 1) the device pixels they cover, the
  // compositor is not reading: a free one of that size, or a new one while
  // fewer than two exist (buffers of another size go once free). Nothing
  // when both are busy. Throws std::runtime_error when shared memory cannot
  // be had.
  ShmBuffer* Free(int width, int height, int scale, int fraction = 0);
  // Whether a buffer is free, or another may be made.
  bool AnyFree() const;

 private:
  static void OnRelease(void* data, wl_buffer* buffer);
  void Drop(std::size_t k);

  wl_shm* shm_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  std::vector<std::size_t> sizes_;
};

}  // namespace velmo
