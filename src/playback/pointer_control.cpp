#include "playback/pointer_control.h"

namespace velmo {

void OnPointerMove(PlaybackState& state, float x, float y) {
  if (!state.ScrubMode) {
    // Farther right and down means a longer pause; the product is formed in
    // double and kept in single precision like the coordinates.
    state.Delay = static_cast<float>(static_cast<double>(x) * 30.0 * static_cast<double>(y));
    return;
  }
  state.Delay = ScrubDelay;
  state.Motion.Pending = (y >= state.LastY) ? Command::StepForward : Command::StepBack;
  state.LastY = y;
}

void OnClick(PlaybackState& state) {
  if (!state.ScrubMode) {
    state.SavedMotion = state.Motion;
    state.ScrubMode = true;
  } else {
    state.ScrubMode = false;
    state.Motion = state.SavedMotion;
  }
}

}  // namespace velmo
