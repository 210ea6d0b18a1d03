#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// Zeroed memory, in huge pages where the system offers them: filling it
// takes a few page faults instead of thousands, and ending the process
// frees it at once. Whatever does not fill a huge page uses small ones.
class PageArena {
 public:
  explicit PageArena(std::size_t size);  // throws std::bad_alloc
  ~PageArena();
  PageArena(const PageArena&) = delete;
  PageArena& operator=(const PageArena&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace velmo
