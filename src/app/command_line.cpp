#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#include "app/licenses.h"
#include "process/process.h"

namespace velmo {
namespace {

constexpr char kHelp[] =
    "Usage: velmo [--help | --version | --licenses]\n"
    "Plays 24 built-in pictures of a single-cylinder machine as an endless loop\n"
    "in one window, steered by keys and the pointer. Other arguments are ignored.\n"
    "\n"
    "Keys (the character typed counts: any layout, the keypad):\n"
    "  + or ,          step forward one frame, then play forward\n"
    "  -               step back one frame, then play backward\n"
    "  *, Space or .   pause; step forward one frame first unless playing after + or -\n"
    "  /               pause; step back one frame first unless playing after + or -\n"
    "  Escape          quit\n"
    "\n"
    "Pointer:\n"
    "  over the picture  sets the pace: top left as fast as the display goes,\n"
    "                    farther right and down slower (bottom right: 12.8 ms a frame)\n"
    "  left click        toggles scrub mode, where each move steps one frame\n"
    "                    (down or level: forward, up: back); the second click\n"
    "                    brings back the play state from before\n"
    "  double-click      quit\n"
    "\n"
#ifdef _WIN32
    "Display: the Windows desktop.\n"
#else
    "Display: the Wayland display WAYLAND_DISPLAY names, else the X display\n"
    "DISPLAY names; with both set, Wayland first and X if it fails\n"
    "(SDL_VIDEODRIVER=x11 or wayland: that one only).\n"
#endif
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --licenses  show the licence of Velmo and of the libraries built into it, and exit\n";

// A closed or full output is a failure, as for any command-line program.
int Written(bool written) {
  if (written && std::fflush(stdout) == 0) return 0;
  std::fputs("velmo: cannot write to standard output\n", stderr);
  return 1;
}

int Answer(const char* text) {
  ReachTerminal();
  return Written(std::fputs(text, stdout) >= 0);
}

// The texts one after the other, a blank line between them.
int AnswerLicenses() {
  ReachTerminal();
  bool written = true;
  const char* between = "";
  for (const auto text : EmbeddedLicenses()) {
    written = written && std::fputs(between, stdout) >= 0 &&
              std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    between = "\n";
  }
  return Written(written);
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return Answer(kHelp);
    if (arg == "--version") return Answer("velmo " VELMO_VERSION "\n");
    if (arg == "--licenses") return AnswerLicenses();
  }
  return std::nullopt;
}

}  // namespace velmo
