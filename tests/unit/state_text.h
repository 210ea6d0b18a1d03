#pragma once

#include <cstdio>
#include <string>

#include "playback/playback_state.h"
#include "playback_model.h"

namespace velmo::testing {

// The real state as the model keeps it: codes and flags as the numbers the
// rules are written in.
inline model::ModelState AsModelState(const PlaybackState& s) {
  return {s.Frame,     Code(s.Command),        s.ForwardFlag,  s.ReverseFlag,  s.Delay, s.ScrubMode,
          s.LastY, Code(s.SavedCommand), s.SavedForward, s.SavedReverse, s.Page};
}

// Every field of a state in one line, so that a test can compare whole
// states and a failure shows which field differs.
inline std::string StateText(const model::ModelState& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Frame %d Command %d Forward %d Reverse %d Delay %.9g ScrubMode %d LastY %.9g "
                "Saved %d/%d/%d Page %d",
                s.frame, s.command, s.forward, s.reverse, static_cast<double>(s.delay), s.scrub,
                static_cast<double>(s.last_y), s.saved_command, s.saved_forward, s.saved_reverse, s.page);
  return text;
}

inline std::string StateText(const PlaybackState& s) { return StateText(AsModelState(s)); }

}  // namespace velmo::testing
