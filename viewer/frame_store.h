#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "playback/playback_state.h"
#include "viewer/jpeg_decoder.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace velmo {

// The decoded frames as renderer textures, one slot per frame. Each slot is
// decoded once, straight into its texture, and kept until the window closes.
class FrameStore {
 public:
  FrameStore(SDL_Renderer* renderer, std::span<const std::span<const std::uint8_t>> encoded);
  ~FrameStore();
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;

  // Decodes frame `slot` into its texture; a loaded slot is left as it is.
  void Load(int slot);

  // The picture of a loaded slot; null before it is loaded.
  SDL_Texture* Slot(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

 private:
  SDL_Renderer* renderer_;
  std::span<const std::span<const std::uint8_t>> encoded_;
  JpegDecoder decoder_;
  std::vector<std::uint8_t> pixels_;  // one decode buffer, reused for every frame
  std::array<SDL_Texture*, FrameCount> slots_{};
  int loaded_ = 0;
};

}  // namespace velmo
