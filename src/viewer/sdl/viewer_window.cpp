#include "viewer/sdl/viewer_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "window_rules/input_queue.h"
#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "window_rules/window_caption.h"
#include "pictures/page_arena.h"
#include "window_rules/pixel_blocks.h"
#include "viewer/sdl/platform.h"
#include "viewer/sdl/sdl_surface.h"

namespace velmo {
namespace {

std::string SdlReason() { return SDL_GetError(); }

void DrawSunkenEdge(SDL_Surface* surface, int scale) {
  for (const EdgeLine& line : SunkenEdge) {
    const SDL_Rect rect{line.X1 * scale, line.Y1 * scale, (line.X2 - line.X1 + 1) * scale,
                        (line.Y2 - line.Y1 + 1) * scale};
    const auto grey = static_cast<Uint8>(line.Grey);
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, grey, grey, grey));
  }
}

// How TurboJPEG is to lay out pixels for a framebuffer; nothing for layouts
// it cannot write directly.
std::optional<PixelOrder> OrderFor(Uint32 format) {
  switch (format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_RGB888: return PixelOrder::Bgrx;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888: return PixelOrder::Rgbx;
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_RGBX8888: return PixelOrder::Xbgr;
    case SDL_PIXELFORMAT_BGRA8888:
    case SDL_PIXELFORMAT_BGRX8888: return PixelOrder::Xrgb;
    case SDL_PIXELFORMAT_RGB24: return PixelOrder::Rgb;
    case SDL_PIXELFORMAT_BGR24: return PixelOrder::Bgr;
    default: return std::nullopt;
  }
}

void PrefaultPixels(SDL_Surface* surface) {
  PrefaultForWriting(surface->pixels,
                     static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h));
}

// Where the window opens: centred in the part of the screen that panels and
// docks leave free, and on a screen too small for it at that part's top-left
// corner, so that the title bar and the corner of the picture (the fastest
// pace) are on screen; the part that does not fit goes off right and below.
SDL_Point WindowPlace(int scale) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
  return {usable.x + std::max(0, (usable.w - ClientWidth * scale) / 2),
          usable.y + std::max(0, (usable.h - ClientHeight * scale) / 2)};
}

// Toolkit drivers that draw nowhere a person can see.
bool IsHeadless(const char* driver) {
  return driver == nullptr || std::string_view(driver) == "offscreen" ||
         std::string_view(driver) == "dummy";
}

}  // namespace

ViewerWindow::SdlVideo::SdlVideo() {
  PrepareVideo();
  SDL_SetHint(SDL_HINT_APP_NAME, WindowName);
  // Frames are turned into pixels straight in the window's own framebuffer
  // (shared memory with the X server): no
  // renderer, no texture holding a second copy of a picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window forward also counts as a click on the picture.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Two presses make a double-click, which quits, only a few pixels apart as
  // on desktops; SDL's own 32 pixels are meant for fingers and would quit when
  // a click into scrub mode, a short scrub and a click out follow quickly.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
  // A picture loop has no need to keep the screen awake, and SDL would ask
  // the screensaver (and a session bus) on every start.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || IsHeadless(SDL_GetCurrentVideoDriver())) {
    const std::string reason = UnreachableDisplay();
    SDL_Quit();
    throw ViewerUnavailable(reason);
  }
}

ViewerWindow::SdlVideo::~SdlVideo() { SDL_Quit(); }

void ViewerWindow::WindowDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}

ViewerWindow::ViewerWindow() {
  const SDL_Point place = WindowPlace(1);
  window_.reset(SDL_CreateWindow(WindowCaption, place.x, place.y, ClientWidth, ClientHeight, SDL_WINDOW_HIDDEN));
  if (!window_) throw ViewerUnavailable("cannot open the window (" + SdlReason() + ")");
  // On a desktop that asks for it (a high-density screen) the window opens
  // that many times as large, each picture pixel an exact block of pixels.
  scale_ = DesktopScale(window_.get());
  if (scale_ > 1) {
    SDL_SetWindowSize(window_.get(), ClientWidth * scale_, ClientHeight * scale_);
    const SDL_Point scaled = WindowPlace(scale_);
    SDL_SetWindowPosition(window_.get(), scaled.x, scaled.y);
  }
  translator_.SetScale(scale_);
  SDL_ShowWindow(window_.get());
  if (Framebuffer() == nullptr) throw ViewerUnavailable("cannot draw in the window (" + SdlReason() + ")");
  ReadRefreshRate();
  // No SDL_StartTextInput: SDL delivers typed text from the start.
  SDL_RaiseWindow(window_.get());
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::LoadFrame(int slot) {
  // Frame 0 comes from the decoding started with the window; the others are
  // decoded here, one by one, between rounds of events.
  pictures_.Load(slot);
}

void ViewerWindow::ReadRefreshRate() {
  beat_.SetRate(DisplayRefreshHz(window_.get()));
}

void ViewerWindow::ShowFrame(int slot) {
  // The same picture again (as in every pause while paused) is no step.
  if (slot != shown_slot_) pictures_.Pace().Stepped(slot);
  Show(slot);
}

void ViewerWindow::ShowSteps(int slot, std::int64_t steps) {
  pictures_.Pace().Stepped(slot, steps);
  Show(slot);
}

void ViewerWindow::Show(int slot) {
  // The same picture again is on screen already, or on its way; an expose
  // still repaints it.
  if (slot == shown_slot_) return;
  shown_slot_ = slot;
  unsent_ = true;
  SendDuePicture();
}

void ViewerWindow::SendDuePicture() {
  // Before the next refresh it waits: the wait for events sends it then,
  // unless a newer picture has taken its place by that time.
  if (unsent_ && Clock::now() >= beat_.Next()) Paint(false);
}

void ViewerWindow::ExpectFrame(int slot) { expected_slot_ = slot; }

void ViewerWindow::PrepareExpectedFrame(Clock::time_point deadline) {
  const int slot = std::exchange(expected_slot_, -1);
  if (slot < 0 || slot == drawn_slot_ || !pictures_.Loaded(slot)) return;
  // A picture due before the next refresh would likely be passed over.
  if (unsent_ || deadline < beat_.Next()) return;
  SDL_Surface* surface = Framebuffer();
  // A new framebuffer is painted whole by the next show first.
  if (surface == nullptr || surface != painted_surface_) return;
  Draw(surface, slot);
}

void ViewerWindow::Draw(SDL_Surface* surface, int slot) {
  // Unscaled at the drawing area's corner; the store keeps only the part
  // that fits the window, so nothing needs cutting here. Only what differs
  // from the picture in the framebuffer is drawn.
  const YuvPicture& picture = pictures_.Slot(slot);
  const PictureArea area = pictures_.Difference(drawn_slot_, slot);
  const auto order = OrderFor(surface->format->format);
  auto* corner = static_cast<std::uint8_t*>(surface->pixels) + SurfaceBorder * scale_ * surface->pitch +
                 SurfaceBorder * scale_ * surface->format->BytesPerPixel;
  if (order && SDL_MUSTLOCK(surface) == 0 && scale_ == 1) {
    pictures_.Convert(slot, area, corner, surface->pitch, *order);
  } else if (order && SDL_MUSTLOCK(surface) == 0) {
    // Each picture pixel a block: the changed area is turned into pixels
    // once, then copied out as blocks.
    const int pixel_size = surface->format->BytesPerPixel;
    const auto staged = pictures_.Stage(slot, area, *order, pixel_size);
    const int pitch = staged.Pitch;
    CopyAsBlocks(staged.Corner + area.Y * pitch + area.X * pixel_size, pitch,
                 corner + area.Y * scale_ * surface->pitch + area.X * scale_ * pixel_size, surface->pitch,
                 area.Width, area.Height, pixel_size, scale_);
  } else {
    // A framebuffer layout TurboJPEG cannot write: go through a staging
    // picture, scaled first if need be, which SDL converts.
    OwnedSurface staging(
        SDL_CreateRGBSurfaceWithFormat(0, picture.Width, picture.Height, 32, SDL_PIXELFORMAT_RGB888));
    if (!staging) return;
    pictures_.Convert(slot, {0, 0, picture.Width, picture.Height}, static_cast<std::uint8_t*>(staging->pixels),
                      staging->pitch, PixelOrder::Bgrx);
    if (scale_ > 1) {
      OwnedSurface scaled(SDL_CreateRGBSurfaceWithFormat(
          0, picture.Width * scale_, picture.Height * scale_, 32, SDL_PIXELFORMAT_RGB888));
      if (!scaled) return;
      CopyAsBlocks(static_cast<const std::uint8_t*>(staging->pixels), staging->pitch,
                   static_cast<std::uint8_t*>(scaled->pixels), scaled->pitch, picture.Width, picture.Height, 4,
                   scale_);
      staging = std::move(scaled);
    }
    SDL_Rect target{SurfaceBorder * scale_, SurfaceBorder * scale_, staging->w, staging->h};
    SDL_BlitSurface(staging.get(), nullptr, surface, &target);
  }
  drawn_slot_ = slot;
}

SDL_Surface* ViewerWindow::Framebuffer() { return SDL_GetWindowSurface(window_.get()); }

void ViewerWindow::Present(const SDL_Rect* rects, int count) {
  if (rects == nullptr) {
    SDL_UpdateWindowSurface(window_.get());
  } else {
    SDL_UpdateWindowSurfaceRects(window_.get(), rects, count);
  }
}

void ViewerWindow::Paint(bool whole) {
  // Whatever comes of it, the picture has had its turn: a framebuffer that
  // is back shows it on its expose.
  unsent_ = false;
  beat_.Sent(Clock::now());
  SDL_Surface* surface = Framebuffer();
  if (surface == nullptr) return;
  if (surface != painted_surface_) {
    // A new framebuffer (the first, or one remade by SDL) is blank and not
    // yet in memory: bring in all its pages with one call rather than one
    // fault per page while the first frame is being drawn.
    PrefaultPixels(surface);
    painted_surface_ = surface;
    drawn_slot_ = -1;
    whole = true;
  }
  const bool has_picture = shown_slot_ >= 0 && pictures_.Loaded(shown_slot_);
  if (whole) {
    // The picture and the edge cover the window between them.
    const bool covered = has_picture && pictures_.Slot(shown_slot_).Width >= VisibleWidth &&
                         pictures_.Slot(shown_slot_).Height >= VisibleHeight;
    if (!covered) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    DrawSunkenEdge(surface, scale_);
  }
  // The framebuffer may hold the picture already, made ready in the pause.
  if (has_picture && drawn_slot_ != shown_slot_) Draw(surface, shown_slot_);
  if (whole || !has_picture) {
    Present(nullptr, 0);
  } else {
    // Only what differs from the picture on screen goes to the screen.
    const PictureArea area = pictures_.Difference(screen_slot_, shown_slot_);
    const SDL_Rect changed{(SurfaceBorder + area.X) * scale_, (SurfaceBorder + area.Y) * scale_,
                           area.Width * scale_, area.Height * scale_};
    if (!area.Empty()) Present(&changed, 1);
  }
  screen_slot_ = has_picture ? shown_slot_ : -1;
  if (has_picture) pictures_.Pace().Sent(shown_slot_);
}

void ViewerWindow::Translate(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) Paint(true);
  // Moved to another screen, the window takes that screen's refresh.
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_MOVED) ReadRefreshRate();
  translator_.Append(event, queued_);
}

std::optional<InputEvent> ViewerWindow::PollEvent() {
  // At the fastest pace the loop asks after every step, thousands of times a
  // second: the display's connection is read at most once a millisecond,
  // which no one can tell, instead of a system call or two each time.
  constexpr auto kPumpInterval = std::chrono::milliseconds(1);
  if (queued_.empty() && Clock::now() - last_pump_ >= kPumpInterval) {
    SDL_PumpEvents();
    last_pump_ = Clock::now();
  }
  SDL_Event event;
  while (queued_.empty() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    Translate(event);
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> ViewerWindow::WaitEvent(Clock::time_point deadline) {
  // The pause has begun: the time to make the next picture is now, not
  // when it is due.
  PrepareExpectedFrame(deadline);
  using std::chrono::milliseconds;
  // SDL waits in whole milliseconds; the last part of the wait is a precise
  // sleep, and what arrives during it waits for the next round of events.
  constexpr auto kSdlSlack = milliseconds(2);
  constexpr auto kLongestSdlWait = milliseconds(1000000);
  SDL_Event event;
  while (queued_.empty()) {
    SendDuePicture();
    // A picture waiting for the refresh wakes the wait when it comes.
    const auto wake = unsent_ ? std::min(deadline, beat_.Next()) : deadline;
    const auto left = wake - Clock::now();
    if (left <= Clock::duration::zero()) {
      if (wake == deadline) return std::nullopt;
      continue;
    }
    if (left < kSdlSlack) {
      std::this_thread::sleep_until(wake);
      continue;
    }
    const auto wait = std::min(std::chrono::duration_cast<milliseconds>(left - kSdlSlack / 2),
                               kLongestSdlWait);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait.count())) != 0) Translate(event);
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> ViewerWindow::WaitForScreen(Clock::time_point deadline) {
  // The screen takes a picture a refresh after the last one sent.
  return WaitEvent(std::min(deadline, std::max(Clock::now(), beat_.Next())));
}

ViewerPort::Clock::time_point ViewerWindow::Now() { return Clock::now(); }

}  // namespace velmo
