#pragma once

#include <optional>

namespace velmo {

// Number of frames in the loop; every frame index is taken modulo this.
inline constexpr int FrameCount = 24;

// Whether the loop moves the frame by itself in each iteration.
enum class PlayState { Paused, Playing };

// Which way the last play command set the loop going. Playing with no
// direction plays forward, as at start; a direction also makes a step
// command land on the frame shown (docs/rules.md).
enum class Direction { None, Forward, Backward };

// A one-shot command a key or a scrub move leaves for the loop, which carries
// it out in its next iteration and sets the play state and direction from it.
enum class Command { PlayBackward, PlayForward, StepBack, StepForward };

// How the loop goes on from the frame shown: what scrub mode saves on the way
// in and restores on the way out.
struct Motion {
  PlayState Play = PlayState::Paused;
  Direction Heading = Direction::None;
  std::optional<Command> Pending = std::nullopt;  // the last command given since the loop last looked

  bool operator==(const Motion&) const = default;
};

// The playback fields shared by the loop and the input handlers. Handlers only
// write fields; the loop reads them in its next iteration.
struct PlaybackState {
  int Frame = 0;                  // index of the frame last shown, 0 .. FrameCount - 1
  velmo::Motion Motion{};         // play state, direction and pending command
  float Delay = 0;                // pause after each frame, in counts of one microsecond
  bool ScrubMode = false;         // off: the pointer sets the pace; on: pointer moves step frames
  float LastY = 0;                // pointer Y at the previous move in scrub mode
  velmo::Motion SavedMotion{};    // the motion before scrub mode, restored when it is left

  bool operator==(const PlaybackState&) const = default;
};

}  // namespace velmo
