#include "pictures/page_arena.h"

namespace velmo {

// The window's framebuffer on Windows is a DIB section the system maps for
// it; the pages come in as they are drawn.
void PrefaultForWriting(void*, std::size_t) {}

void ReleaseReadOnlyPages(const void*, std::size_t) {}

}  // namespace velmo
