// The Velmo viewer: opens its one window and plays the built-in frames until
// the user quits. Of the command line it answers --help and --version.

#include <string>

#include "app/command_line.h"
#include "playback/playback_loop.h"
#include "viewer/jpeg_decoder.h"
#include "viewer/platform.h"
#include "viewer/viewer_window.h"

int main(int argc, char** argv) {
  if (const auto status = velmo::AnswerCommandLine(argc, argv)) return *status;
  try {
    velmo::ViewerWindow window;
    velmo::PlaybackState state;
    velmo::RunPlayback(state, window);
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
