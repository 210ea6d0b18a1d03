#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// Brings in, with one call, the pages of memory about to be written whole
// (a new framebuffer), rather than one fault per page. Only a speed-up:
// where the system cannot, the pages come in one by one.
void PrefaultForWriting(void* data, std::size_t size);

// Lets the system drop the whole pages inside read-only data mapped from
// the program's file (an embedded frame once decoded): it reads them from
// the file again should they be needed. Only a saving of memory.
void ReleaseReadOnlyPages(const void* data, std::size_t size);

}  // namespace velmo
