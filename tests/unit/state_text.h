#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "playback/playback_state.h"
#include "playback_model.h"

namespace velmo::testing {

// The model's number for a command (playback_model.h).
inline int ModelCode(Command command) {
  switch (command) {
    case Command::StepBack:
      return -2;
    case Command::PlayBackward:
      return -1;
    case Command::StepForward:
      return 2;
    case Command::PlayForward:
      return 3;
  }
  return 0;
}

// The command a model number stands for; nothing for the play states 0 and 1.
inline std::optional<Command> CommandOfModelCode(int code) {
  for (const Command command : {Command::StepBack, Command::PlayBackward, Command::StepForward, Command::PlayForward}) {
    if (ModelCode(command) == code) return command;
  }
  return std::nullopt;
}

// The model's number for a motion: its pending command, else its play state.
inline int ModelCode(const Motion& m) {
  if (m.Pending) return ModelCode(*m.Pending);
  return m.Play == PlayState::Playing ? 1 : 0;
}

// The real state as the model keeps it: play state and pending command as
// one number, each direction as a flag.
inline model::ModelState AsModelState(const PlaybackState& s) {
  const auto flag = [](const Motion& m, Direction d) { return m.Heading == d ? 1 : 0; };
  return {s.Frame,
          ModelCode(s.Motion),
          flag(s.Motion, Direction::Forward),
          flag(s.Motion, Direction::Backward),
          s.Delay,
          s.ScrubMode ? 1 : 0,
          s.LastY,
          ModelCode(s.SavedMotion),
          flag(s.SavedMotion, Direction::Forward),
          flag(s.SavedMotion, Direction::Backward)};
}

// Every field of a state in one line, so that a test can compare whole
// states and a failure shows which field differs.
inline std::string StateText(const model::ModelState& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Frame %d Command %d Forward %d Reverse %d Delay %.9g ScrubMode %d LastY %.9g "
                "Saved %d/%d/%d",
                s.frame, s.command, s.forward, s.reverse, static_cast<double>(s.delay), s.scrub,
                static_cast<double>(s.last_y), s.saved_command, s.saved_forward, s.saved_reverse);
  return text;
}

inline std::string StateText(const PlaybackState& s) { return StateText(AsModelState(s)); }

}  // namespace velmo::testing
