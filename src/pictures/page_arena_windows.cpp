#include <windows.h>

#include <new>

#include "pictures/page_arena.h"

namespace velmo {

// Committed pages come zeroed and are backed as they are touched. Large
// pages would need a privilege a user does not have, so small ones it is.
PageArena::PageArena(std::size_t size) {
  if (size == 0) return;
  void* raw = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (raw == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(raw);
  mapped_ = size;
}

PageArena::~PageArena() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

// The window's framebuffer on Windows is a DIB section the system maps for
// it; the pages come in as they are drawn.
void PrefaultForWriting(void*, std::size_t) {}

void ReleaseReadOnlyPages(const void*, std::size_t) {}

}  // namespace velmo
