#include "viewer/frame_store.h"

#include <SDL.h>

#include <string>

namespace velmo {

FrameStore::FrameStore(SDL_Renderer* renderer,
                       std::span<const std::span<const std::uint8_t>> encoded)
    : renderer_(renderer), encoded_(encoded) {
  if (encoded_.size() != slots_.size()) throw JpegError("the program carries the wrong number of frames");
}

FrameStore::~FrameStore() {
  for (SDL_Texture* texture : slots_) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
}

void FrameStore::Load(int slot) {
  SDL_Texture*& texture = slots_.at(static_cast<std::size_t>(slot));
  if (texture != nullptr) return;
  const auto jpeg = encoded_[static_cast<std::size_t>(slot)];
  const JpegSize size = decoder_.ReadSize(jpeg);
  const int pitch = size.Width * 4;
  pixels_.resize(static_cast<std::size_t>(pitch) * size.Height);
  decoder_.DecodeBgrx(jpeg, pixels_, pitch);

  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                              size.Width, size.Height);
  if (texture == nullptr || SDL_UpdateTexture(texture, nullptr, pixels_.data(), pitch) != 0) {
    throw JpegError("cannot hold frame " + std::to_string(slot) + ": " + SDL_GetError());
  }
  // Once every frame is in its texture the decode buffer has no more use.
  if (++loaded_ == FrameCount) std::vector<std::uint8_t>().swap(pixels_);
}

}  // namespace velmo
