// The Velmo viewer: opens its one window and plays the built-in frames until
// the user quits. Of the command line it answers --help and --version.

#include <cstdlib>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/front_ends.h"
#include "pictures/jpeg_decoder.h"
#include "playback/playback_loop.h"
#include "viewer/sdl/platform.h"
#include "viewer/sdl/viewer_window.h"
#ifdef VELMO_WAYLAND
#include "viewer/wayland/wayland_window.h"
#endif

namespace {

// Where no Wayland window is built (Windows) every front end is the SDL window.
std::unique_ptr<velmo::ViewerPort> Open([[maybe_unused]] velmo::FrontEnd front_end) {
#ifdef VELMO_WAYLAND
  if (front_end == velmo::FrontEnd::Wayland) return std::make_unique<velmo::WaylandWindow>();
#endif
  return std::make_unique<velmo::ViewerWindow>();
}

// The window of the first front end that opens; the reason the last one
// could not, if none does.
std::unique_ptr<velmo::ViewerPort> OpenWindow() {
  const auto order = velmo::FrontEndOrder(std::getenv("SDL_VIDEODRIVER"), std::getenv("WAYLAND_DISPLAY"),
                                          std::getenv("DISPLAY"));
  for (std::size_t k = 0;; ++k) {
    const bool last = k + 1 == order.size();
    try {
      return Open(order[k]);
    } catch (const velmo::ViewerUnavailable&) {
      if (last) throw;
#ifdef VELMO_WAYLAND
    } catch (const velmo::WaylandUnavailable& error) {
      if (last) throw velmo::ViewerUnavailable(error.what());
#endif
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = velmo::AnswerCommandLine(argc, argv)) return *status;
  try {
    const auto window = OpenWindow();
    velmo::PlaybackState state;
    velmo::RunPlayback(state, *window);
    // The program ends at once, as a person who quits expects: the system
    // takes back the memory and drops the window.
    velmo::EndProgramNow(0);
  } catch (const velmo::ViewerUnavailable& error) {
    velmo::ReportError(error.what());
  } catch (const velmo::JpegError& error) {
    velmo::ReportError(std::string("a built-in frame cannot be shown: ") + error.what());
  }
  return 1;
}
