// The Velmo viewer: opens its one window and plays the built-in frames until
// the user quits. Of the command line it answers --help, --version and
// --licenses.

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/front_ends.h"
#include "app/open_front_end.h"
#include "pictures/jpeg_decoder.h"
#include "playback/playback_loop.h"
#include "process/process.h"

namespace {

// The window of the first front end that opens; the reason the last one
// could not, if none does.
std::unique_ptr<velmo::ViewerPort> OpenWindow() {
  const auto order = velmo::FrontEndOrder(std::getenv("SDL_VIDEODRIVER"), std::getenv("WAYLAND_DISPLAY"),
                                          std::getenv("DISPLAY"));
  for (std::size_t k = 0;; ++k) {
    try {
      return velmo::OpenFrontEnd(order[k]);
    } catch (const velmo::WindowUnavailable&) {
      if (k + 1 == order.size()) throw;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = velmo::AnswerCommandLine(argc, argv)) return *status;
  // Whatever stops the program is said in one line, and it ends with status 1.
  try {
    const auto window = OpenWindow();
    velmo::PlaybackState state;
    velmo::RunPlayback(state, *window);
    // The program ends at once, as a person who quits expects: the system
    // takes back the memory and drops the window.
    velmo::EndProgramNow(0);
  } catch (const velmo::WindowUnavailable& error) {
    velmo::ReportError(error.what());
  } catch (const velmo::JpegError& error) {
    velmo::ReportError(std::string("a built-in frame cannot be shown: ") + error.what());
  } catch (const std::bad_alloc&) {
    velmo::ReportError("not enough memory to hold the pictures");
  } catch (const std::exception& error) {
    velmo::ReportError(std::string("stopped by an unexpected error: ") + error.what());
  } catch (...) {
    velmo::ReportError("stopped by an unexpected error");
  }
  return 1;
}
