#include "pictures/page_arena.h"

namespace velmo {

// SDL's framebuffer on Windows is a bitmap the system maps for it; the pages
// come in as they are drawn.
void PrefaultForWriting(void*, std::size_t) {}

void ReleaseReadOnlyPages(const void*, std::size_t) {}

}  // namespace velmo
