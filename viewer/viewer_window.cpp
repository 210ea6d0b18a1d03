#include "viewer/viewer_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "viewer/embedded_frames.h"
#include "viewer/picture_scale.h"
#include "viewer/x11_display.h"

namespace velmo {
namespace {

std::string SdlReason() { return SDL_GetError(); }

// The sunken edge around the drawing area: darker above and left, lighter
// below and right, outer line first.
void DrawSunkenEdge(SDL_Renderer* renderer) {
  constexpr int kRight = ClientWidth - 1;
  constexpr int kBottom = SurfaceBorder + DrawingHeight + SurfaceBorder - 1;
  struct Line {
    Uint8 grey;
    int x1, y1, x2, y2;
  };
  constexpr Line kLines[] = {
      {160, 0, 0, kRight - 1, 0},            {160, 0, 0, 0, kBottom - 1},
      {105, 1, 1, kRight - 2, 1},            {105, 1, 1, 1, kBottom - 2},
      {255, 0, kBottom, kRight, kBottom},    {255, kRight, 0, kRight, kBottom},
      {227, 1, kBottom - 1, kRight - 1, kBottom - 1}, {227, kRight - 1, 1, kRight - 1, kBottom - 1},
  };
  for (const Line& line : kLines) {
    SDL_SetRenderDrawColor(renderer, line.grey, line.grey, line.grey, SDL_ALPHA_OPAQUE);
    SDL_RenderDrawLine(renderer, line.x1, line.y1, line.x2, line.y2);
  }
}

// Toolkit drivers that draw nowhere a person can see.
bool IsHeadless(const char* driver) {
  return driver == nullptr || std::string_view(driver) == "offscreen" ||
         std::string_view(driver) == "dummy";
}

}  // namespace

ViewerWindow::SdlVideo::SdlVideo() {
  // Only a display a person can see will do: without one SDL would fall back
  // to an invisible off-screen window, and the display libraries it tries on
  // the way print their own complaints. Try just the displays that are named.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 == nullptr && wayland == nullptr) {
    throw ViewerUnavailable("no display to open the window on (DISPLAY is not set)");
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 == nullptr ? "wayland" : wayland == nullptr ? "x11" : "x11,wayland");
  SDL_SetHint(SDL_HINT_APP_NAME, WindowName);
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  // Copying a prepared texture to the window is all the drawing there is, so
  // the software renderer does it well, and it spares the 24 frames a second
  // copy inside a software OpenGL driver. SDL_RENDER_DRIVER in the
  // environment still picks another renderer.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window forward also counts as a click on the picture.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Two presses make a double-click, which quits, only a few pixels apart as
  // on desktops; SDL's own 32 pixels are meant for fingers and would quit when
  // a click into scrub mode, a short scrub and a click out follow quickly.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || IsHeadless(SDL_GetCurrentVideoDriver())) {
    const std::string where = x11 != nullptr ? std::string("DISPLAY=") + x11 : std::string("WAYLAND_DISPLAY=") + wayland;
    SDL_Quit();
    throw ViewerUnavailable("cannot reach the display " + where + " to open the window on");
  }
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") EndProgramOnLostDisplay();
}

ViewerWindow::SdlVideo::~SdlVideo() { SDL_Quit(); }

void ViewerWindow::WindowDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}

void ViewerWindow::RendererDeleter::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}

ViewerWindow::ViewerWindow() {
  window_.reset(SDL_CreateWindow(WindowCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 ClientWidth, ClientHeight, SDL_WINDOW_SHOWN));
  if (!window_) throw ViewerUnavailable("cannot open the window (" + SdlReason() + ")");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) throw ViewerUnavailable("cannot draw in the window (" + SdlReason() + ")");
  SkipCrossingNotices(window_.get());
  store_.emplace(renderer_.get(), EmbeddedFrames());
  SDL_RaiseWindow(window_.get());
  SDL_StartTextInput();
}

ViewerWindow::~ViewerWindow() {
  // Textures belong to the renderer: drop them before it goes.
  store_.reset();
}

void ViewerWindow::LoadFrame(int slot) { store_->Load(slot); }

void ViewerWindow::ShowFrame(int slot) {
  shown_slot_ = slot;
  Paint();
}

void ViewerWindow::Paint() {
  SDL_Renderer* renderer = renderer_.get();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer);
  if (shown_slot_ >= 0) {
    // Unscaled at the drawing area's corner; what lies beyond it is cut off.
    const SDL_Rect source{0, 0, VisibleWidth, VisibleHeight};
    const SDL_Rect target{SurfaceBorder, SurfaceBorder, VisibleWidth, VisibleHeight};
    SDL_RenderCopy(renderer, store_->Slot(shown_slot_), &source, &target);
  }
  DrawSunkenEdge(renderer);
  SDL_RenderPresent(renderer);
}

void ViewerWindow::Translate(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) Paint();
  translator_.Append(event, queued_);
}

std::optional<InputEvent> ViewerWindow::TakeQueued() {
  if (queued_.empty()) return std::nullopt;
  InputEvent event = queued_.front();
  queued_.pop_front();
  return event;
}

std::optional<InputEvent> ViewerWindow::PollEvent() {
  SDL_Event event;
  while (queued_.empty() && SDL_PollEvent(&event)) Translate(event);
  return TakeQueued();
}

std::optional<InputEvent> ViewerWindow::WaitEvent(Clock::time_point deadline) {
  using std::chrono::milliseconds;
  // SDL waits in whole milliseconds; the last part of the pause is a precise
  // sleep, and what arrives during it waits for the next round of events.
  constexpr auto kSdlSlack = milliseconds(2);
  constexpr auto kLongestSdlWait = milliseconds(1000000);
  SDL_Event event;
  while (queued_.empty()) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::nullopt;
    if (left < kSdlSlack) {
      std::this_thread::sleep_until(deadline);
      return std::nullopt;
    }
    const auto wait = std::min(std::chrono::duration_cast<milliseconds>(left - kSdlSlack / 2),
                               kLongestSdlWait);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait.count())) != 0) Translate(event);
  }
  return TakeQueued();
}

ViewerPort::Clock::time_point ViewerWindow::Now() { return Clock::now(); }

}  // namespace velmo
