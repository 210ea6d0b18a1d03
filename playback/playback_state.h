#pragma once

namespace velmo {

// Number of frames in the loop; every frame index is taken modulo this, and
// adding FrameCount - 1 steps back by one.
inline constexpr int FrameCount = 24;

// What the loop does in its next iteration. Paused and Playing are play states;
// the other four are one-shot commands the loop turns into one of them.
enum CommandCode : int {
  StepBack = -2,
  PlayBackward = -1,
  Paused = 0,
  Playing = 1,
  StepForward = 2,
  PlayForward = 3,
};

// The playback fields shared by the loop and the input handlers. Handlers only
// write fields; the loop reads them in its next iteration.
struct PlaybackState {
  int Frame = 0;         // index of the frame last shown, 0 .. FrameCount - 1
  int Command = Paused;  // play state, or a one-shot command waiting for the loop
  int ForwardFlag = 0;   // 1 while playing forward after PlayForward
  int ReverseFlag = 0;   // 1 while playing backward; never 1 with ForwardFlag
  float Delay = 0;       // pause after each frame, in counts of one microsecond
  int ScrubMode = 0;     // 0: the pointer sets the pace; 1: pointer moves step frames
  float LastY = 0;       // pointer Y at the previous move in scrub mode
  int SavedCommand = 0;  // play state saved while scrub mode is on ...
  int SavedForward = 0;
  int SavedReverse = 0;  // ... and restored when it is left
  int Page = 0;          // block of FrameCount store slots to show from

  bool operator==(const PlaybackState&) const = default;
};

}  // namespace velmo
