// Memory for the module without the C++ runtime library: its operator new
// reports failure by throwing, which pulls in the exception machinery and
// its messages on stderr, a system interface the page does not offer. Here
// running out of memory stops the module at once.

#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size)) return memory;
  __builtin_trap();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
