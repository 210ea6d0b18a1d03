#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// Zeroed memory straight from the system, in huge pages where it offers
// them: filling it takes a few page faults instead of thousands, and ending
// the process frees it at once. Whatever does not fill a huge page uses
// small ones. One implementation per system: page_arena_posix.cpp,
// page_arena_windows.cpp.
class PageArena {
 public:
  explicit PageArena(std::size_t size);  // throws std::bad_alloc
  ~PageArena();
  PageArena(const PageArena&) = delete;
  PageArena& operator=(const PageArena&) = delete;

  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t mapped_ = 0;
};

// Brings in, with one call, the pages of memory about to be written whole
// (a new framebuffer), rather than one fault per page. Only a speed-up:
// where the system cannot, the pages come in one by one.
void PrefaultForWriting(void* data, std::size_t size);

// Lets the system drop the whole pages inside read-only data mapped from
// the program's file (an embedded frame once decoded): it reads them from
// the file again should they be needed. Only a saving of memory.
void ReleaseReadOnlyPages(const void* data, std::size_t size);

}  // namespace velmo
