#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "playback/viewer_port.h"
#include "viewer/common/refresh_beat.h"
#include "viewer/common/window_pictures.h"
#include "viewer/sdl/input_translator.h"

struct SDL_Rect;
struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace velmo {

// No window could be opened (no display, no renderer).
struct ViewerUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The program's one window and its picture surface, on SDL2: shows store
// slots unscaled inside a sunken edge and reports input as InputEvents.
// Frames are turned into pixels straight in the window's own framebuffer,
// so no picture is ever held in display pixels. The loop may step faster
// than the screen refreshes: a picture goes to the screen at most once a
// refresh, the one shown last, so no work goes into pictures nobody sees.
class ViewerWindow final : public ViewerPort {
 public:
  // Opens and shows the window. Throws ViewerUnavailable with a one-line reason.
  ViewerWindow();
  ~ViewerWindow() override;
  ViewerWindow(const ViewerWindow&) = delete;
  ViewerWindow& operator=(const ViewerWindow&) = delete;

  void LoadFrame(int slot) override;
  void ShowFrame(int slot) override;
  bool ShowsAtRefresh() const override { return true; }
  void ShowSteps(int slot, std::int64_t steps) override;
  void LoopEnded() override { pictures_.Pace().Ended(shown_slot_); }
  void ExpectFrame(int slot) override;
  std::optional<InputEvent> PollEvent() override;
  std::optional<InputEvent> WaitEvent(Clock::time_point deadline) override;
  std::optional<InputEvent> WaitForScreen(Clock::time_point deadline) override;
  Clock::time_point Now() override;

 private:
  // Makes `slot` the picture on screen, sent at once if a refresh is due.
  void Show(int slot);
  struct SdlVideo {
    SdlVideo();
    ~SdlVideo();
  };
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  // The pixels the window shows: SDL's framebuffer.
  SDL_Surface* Framebuffer();
  // Sends the framebuffer's changed parts (all of it without `rects`) to the screen.
  void Present(const SDL_Rect* rects, int count);
  // Puts the shown picture into the framebuffer (unless it is there
  // already), and with `whole` the edge too, then sends it to the screen.
  void Paint(bool whole);
  // Turns a slot's picture into pixels in the framebuffer.
  void Draw(SDL_Surface* surface, int slot);
  // Draws the expected frame into the framebuffer ahead of its showing, if
  // it can go to the screen when due at `deadline`.
  void PrepareExpectedFrame(Clock::time_point deadline);
  // Sends the picture shown last to the screen if it waits for a refresh
  // and the refresh has come.
  void SendDuePicture();
  // Reads how often the screen the window is on refreshes.
  void ReadRefreshRate();
  // Turns an SDL event into input events (queued) or serves it (repaints).
  void Translate(const SDL_Event& event);

  // Members start in this order: frame 0 is decoded while SDL connects to
  // the display and opens the window.
  WindowPictures pictures_;
  SdlVideo video_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  int scale_ = 1;           // device pixels a picture pixel, each way
  int shown_slot_ = -1;     // the picture to be on screen
  int screen_slot_ = -1;    // the picture the screen was last sent
  int drawn_slot_ = -1;     // in the framebuffer: the one on screen, or the next one made ready
  int expected_slot_ = -1;  // the next one, as the loop expects it
  SDL_Surface* painted_surface_ = nullptr;  // framebuffer the edge was last drawn in
  bool unsent_ = false;      // the shown picture waits for the next refresh
  RefreshBeat beat_;
  Clock::time_point last_pump_{};  // when the display's events were last read
  InputTranslator translator_;
  std::deque<InputEvent> queued_;  // a text event can carry several characters
};

}  // namespace velmo
