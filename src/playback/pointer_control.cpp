#include "playback/pointer_control.h"

namespace velmo {

void OnPointerMove(PlaybackState& state, float x, float y) {
  if (state.ScrubMode == Off) {
    // Farther right and down means a longer pause; the product is formed in
    // double and kept in single precision like the coordinates.
    state.Delay = static_cast<float>(static_cast<double>(x) * 30.0 * static_cast<double>(y));
    return;
  }
  state.Delay = ScrubDelay;
  state.Command = (y >= state.LastY) ? StepForward : StepBack;
  state.LastY = y;
}

void OnClick(PlaybackState& state) {
  if (state.ScrubMode == Off) {
    state.SavedCommand = state.Command;
    state.SavedForward = state.ForwardFlag;
    state.SavedReverse = state.ReverseFlag;
  }
  state.ScrubMode = Toggled(state.ScrubMode);
  if (state.ScrubMode == Off) {
    state.Command = state.SavedCommand;
    state.ForwardFlag = state.SavedForward;
    state.ReverseFlag = state.SavedReverse;
  }
}

}  // namespace velmo
