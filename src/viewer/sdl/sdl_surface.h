#pragma once

#include <SDL.h>

#include <memory>

namespace velmo {

// An SDL surface of the program's own, freed with its owner.
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace velmo
