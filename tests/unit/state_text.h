#pragma once

#include <cstdio>
#include <string>

#include "playback/playback_state.h"

namespace velmo::testing {

// Every field of the state in one line, so that a test can compare whole
// states and a failure shows which field differs.
inline std::string StateText(const PlaybackState& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Frame %d Command %d Forward %d Reverse %d Delay %.9g ScrubMode %d LastY %.9g "
                "Saved %d/%d/%d Page %d",
                s.Frame, s.Command, s.ForwardFlag, s.ReverseFlag, static_cast<double>(s.Delay),
                s.ScrubMode, static_cast<double>(s.LastY), s.SavedCommand, s.SavedForward,
                s.SavedReverse, s.Page);
  return text;
}

}  // namespace velmo::testing
