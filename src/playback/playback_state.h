#pragma once

namespace velmo {

// Number of frames in the loop; every frame index is taken modulo this, and
// adding FrameCount - 1 steps back by one.
inline constexpr int FrameCount = 24;

// What the loop does in its next iteration. Paused and Playing are play states;
// the other four are one-shot commands the loop turns into one of them. The
// values are the codes the rules are written in.
enum class CommandCode : int {
  StepBack = -2,
  PlayBackward = -1,
  Paused = 0,
  Playing = 1,
  StepForward = 2,
  PlayForward = 3,
};
using enum CommandCode;

// The code's value, as the rules write it.
constexpr int Code(CommandCode command) { return static_cast<int>(command); }

// A field that is 0 or 1. It stays a number: the step rules add the
// direction flags to the frame.
enum Flag : int { Off = 0, On = 1 };

// 1 for 0, 0 for 1.
constexpr Flag Toggled(Flag flag) { return static_cast<Flag>((flag + 1) % 2); }

// The playback fields shared by the loop and the input handlers. Handlers only
// write fields; the loop reads them in its next iteration.
struct PlaybackState {
  int Frame = 0;                  // index of the frame last shown, 0 .. FrameCount - 1
  CommandCode Command = Paused;   // play state, or a one-shot command waiting for the loop
  Flag ForwardFlag = Off;         // On while playing forward after PlayForward
  Flag ReverseFlag = Off;         // On while playing backward; never On with ForwardFlag
  float Delay = 0;                // pause after each frame, in counts of one microsecond
  Flag ScrubMode = Off;           // Off: the pointer sets the pace; On: pointer moves step frames
  float LastY = 0;                // pointer Y at the previous move in scrub mode
  CommandCode SavedCommand = Paused;  // play state saved while scrub mode is on ...
  Flag SavedForward = Off;
  Flag SavedReverse = Off;        // ... and restored when it is left
  // Block of FrameCount store slots to show from. Always 0 in this program,
  // whose store holds one block, but the slot rule reads it
  // (Frame + FrameCount * Page), so it stays with the rule.
  int Page = 0;

  bool operator==(const PlaybackState&) const = default;
};

}  // namespace velmo
