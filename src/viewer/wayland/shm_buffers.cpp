#include "viewer/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <stdexcept>

#include "window_rules/fractional_scale.h"

namespace velmo {
namespace {

constexpr std::size_t kMostBuffers = 2;

}  // namespace

void ShmBuffers::OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->Busy = false; }

ShmBuffers::~ShmBuffers() {
  while (!buffers_.empty()) Drop(buffers_.size() - 1);
}

void ShmBuffers::Drop(std::size_t k) {
  wl_buffer_destroy(buffers_[k]->Buffer);
  munmap(buffers_[k]->Pixels, sizes_[k]);
  buffers_.erase(buffers_.begin() + static_cast<std::ptrdiff_t>(k));
  sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(k));
}

bool ShmBuffers::AnyFree() const {
  if (buffers_.size() < kMostBuffers) return true;
  for (const auto& buffer : buffers_) {
    if (!buffer->Busy) return true;
  }
  return false;
}

ShmBuffer* ShmBuffers::Free(int width, int height, int scale, int fraction) {
  const int buffer_width = fraction != 0 ? DeviceLength(width, fraction) : width * scale;
  const int buffer_height = fraction != 0 ? DeviceLength(height, fraction) : height * scale;
  const auto fits = [&](const ShmBuffer& buffer) { return buffer.Scale == scale && buffer.Fraction == fraction; };
  // Buffers of another scale are of no more use once the compositor is done with them.
  for (std::size_t k = buffers_.size(); k-- > 0;) {
    if (!buffers_[k]->Busy && !fits(*buffers_[k])) Drop(k);
  }
  for (const auto& buffer : buffers_) {
    if (!buffer->Busy && fits(*buffer)) return buffer.get();
  }
  if (buffers_.size() >= kMostBuffers) return nullptr;

  const int pitch = buffer_width * 4;
  const std::size_t size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(buffer_height);
  const int fd = memfd_create("velmo-window", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot make shared memory for the window");
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    throw std::runtime_error("cannot make shared memory for the window");
  }
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    throw std::runtime_error("cannot map shared memory for the window");
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(size));
  wl_buffer* wl = wl_shm_pool_create_buffer(pool, 0, buffer_width, buffer_height, pitch, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the memory; pool and descriptor have done their part.
  wl_shm_pool_destroy(pool);
  close(fd);

  auto buffer = std::make_unique<ShmBuffer>();
  buffer->Buffer = wl;
  buffer->Pixels = static_cast<std::uint8_t*>(pixels);
  buffer->Width = buffer_width;
  buffer->Height = buffer_height;
  buffer->Pitch = pitch;
  buffer->Scale = scale;
  buffer->Fraction = fraction;
  static constexpr wl_buffer_listener kListener{OnRelease};
  wl_buffer_add_listener(wl, &kListener, buffer.get());
  buffers_.push_back(std::move(buffer));
  sizes_.push_back(size);
  return buffers_.back().get();
}

}  // namespace velmo
