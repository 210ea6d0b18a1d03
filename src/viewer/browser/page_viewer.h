#pragma once

#include <deque>
#include <optional>

#include "playback/viewer_port.h"
#include "viewer/browser/page_input.h"

namespace velmo {

// The page's canvas as the loop's window: the script decodes and draws the
// pictures and queues input; this side turns input into InputEvents and
// times the waits on the page's clock.
class PageViewer final : public ViewerPort {
 public:
  void LoadFrame(int slot) override;
  void ShowFrame(int slot) override;
  bool ShowsAtRefresh() const override { return true; }
  std::optional<InputEvent> PollEvent() override;
  std::optional<InputEvent> WaitEvent(Clock::time_point deadline) override;
  std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) override;
  Clock::time_point Now() override;

 private:
  // Translates what the page has queued until an input event results or
  // the page has nothing more.
  void TakePageEvents();

  int shown_slot_ = -1;
  PageInput input_;
  std::deque<InputEvent> queued_;  // typed text can carry several characters
};

}  // namespace velmo
