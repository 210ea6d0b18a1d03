#include "viewer/x11/x_window.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <utility>

#include "window_rules/picture_scale.h"
#include "viewer/common/embedded_icons.h"
#include "viewer/x11/x_display.h"
#include "viewer/x11/x_framebuffer.h"
#include "viewer/x11/x_window_manager.h"

// After the program's own names: Xlib's headers make some of them macros.
#include <X11/Xlib.h>

namespace velmo {

struct XWindow::Connection {
  DisplayConnection display = OpenDisplay();
  Window window = 0;
  GC gc = nullptr;
  XAtoms atoms = InternAtoms(display.get());
  bool mapped = false;
  int left = 0, top = 0;  // as the last ConfigureNotify said

  Display* Get() const { return display.get(); }
};

XWindow::XWindow() : x_(std::make_unique<Connection>()) {
  Display* display = x_->Get();
  const DrawingVisual visual = ChooseDrawingVisual(display);
  // On a desktop that asks for it (a high-density screen) the window opens
  // that many times as large, each picture pixel an exact block of pixels.
  scale_ = DesktopScale(display);
  input_.SetScale(scale_);
  const int width = ClientWidth * scale_, height = ClientHeight * scale_;
  // Centred in the part of the screen that panels and docks leave free, and
  // on a screen too small for it at that part's top-left corner, so that
  // the title bar and the corner of the picture (the fastest pace) are on
  // screen; the part that does not fit goes off right and below.
  const ScreenArea usable = UsableArea(display, x_->atoms);
  const int left = usable.X + std::max(0, (usable.Width - width) / 2);
  const int top = usable.Y + std::max(0, (usable.Height - height) / 2);
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  // No background: every exposed part is painted at once, with the picture.
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask;
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask;
  if (!visual.ScreensOwn) {
    // Another visual than the screen's needs a colour map of its own.
    attributes.colormap = XCreateColormap(display, root, visual.Kind, AllocNone);
    mask |= CWColormap;
  }
  x_->window = XCreateWindow(display, root, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             visual.Depth, InputOutput, visual.Kind, mask, &attributes);
  EndProgramOnRefusal(display, x_->window);
  DescribeWindow(display, x_->window, x_->atoms, left, top, width, height);
  x_->gc = XCreateGC(display, x_->window, 0, nullptr);
  XMapRaised(display, x_->window);
  framebuffer_ = std::make_unique<XFramebuffer>(display, visual.Kind, visual.Depth, width, height);
  // The first picture goes out once the window is on screen, or (with a
  // window manager that is slow to show it) on its first expose.
  const auto give_up = Clock::now() + ShowLimit;
  while (!x_->mapped && Clock::now() < give_up) Pump(give_up);
  ReadRefreshRate();
  Activate(display, x_->window, x_->atoms, x_->mapped);
}

XWindow::~XWindow() {
  framebuffer_.reset();
  if (x_->gc != nullptr) XFreeGC(x_->Get(), x_->gc);
}

void XWindow::ReadRefreshRate() {
  beat_.SetRate(RefreshRateHz(x_->Get(), x_->window, framebuffer_->Width(), framebuffer_->Height()));
}

bool XWindow::Present() {
  Paint(false);
  return true;
}

void XWindow::DrawAhead(int slot) { painter_.DrawAhead(Pictures(), slot, Frame()); }

FramebufferPixels XWindow::Frame() {
  return {framebuffer_->Pixels(), framebuffer_->Pitch(), framebuffer_->Width(), framebuffer_->Height(), scale_};
}

void XWindow::Paint(bool whole) {
  // Whatever comes of it, the picture has had its turn.
  Sent();
  beat_.Sent(Clock::now());
  Display* display = x_->Get();
  // The icon follows the first picture, which it would otherwise hold up on
  // its way to the display (a hundred kilobytes).
  const bool first = !std::exchange(first_sent_, true);
  if (first && SendFirst()) {
    OfferIconSizes(display, x_->window, x_->atoms, EmbeddedIcons());
    return;
  }
  if (const auto area = painter_.Paint(Pictures(), ShownSlot(), whole, Frame())) {
    framebuffer_->Put(x_->window, x_->gc, area->X, area->Y, area->Width, area->Height);
  }
  if (painter_.ScreenSlot() >= 0) Pictures().Pace().Sent(painter_.ScreenSlot());
  if (first) OfferIconSizes(display, x_->window, x_->atoms, EmbeddedIcons());
}

bool XWindow::SendFirst() {
  WindowPictures& pictures = Pictures();
  const int slot = ShownSlot();
  if (scale_ != 1 || slot < 0 || !pictures.Loaded(slot)) return false;
  const YuvPicture& picture = pictures.Slot(slot);
  if (picture.Width < VisibleWidth || picture.Height < VisibleHeight) return false;
  const bool sent = framebuffer_->PutInBands(x_->window, x_->gc, [&](std::uint8_t* pixels, int pitch, int first_row,
                                                                   int rows) {
    // Black, the edge's lines in this band, then the picture's rows over them.
    std::fill_n(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(rows), std::uint8_t{0});
    DrawSunkenEdge(pixels, pitch, 1, ClientWidth, first_row, rows);
    const int top = std::max(first_row, SurfaceBorder);
    const int bottom = std::min(first_row + rows, SurfaceBorder + VisibleHeight);
    if (top >= bottom) return;
    const PictureArea band{0, top - SurfaceBorder, VisibleWidth, bottom - top};
    pictures.ConvertAt(slot, band, pixels + static_cast<std::ptrdiff_t>(top - first_row) * pitch + SurfaceBorder * 4,
                        pitch, PixelOrder::Bgrx);
  });
  if (!sent) return false;
  // The framebuffer holds nothing yet: the next picture paints it whole.
  painter_.SentStraight(slot);
  pictures.Pace().Sent(slot);
  return true;
}

void XWindow::Handle(const XEvent& event) {
  Display* display = x_->Get();
  switch (event.type) {
    case Expose:
      // Before the first picture there is nothing to show; it paints the whole window.
      if (event.xexpose.count == 0 && ShownSlot() >= 0) Paint(true);
      break;
    case MapNotify:
      if (event.xmap.window == x_->window) x_->mapped = true;
      break;
    case ConfigureNotify:
      // Moved to another screen, the window takes that screen's refresh.
      if (event.xconfigure.window == x_->window && (event.xconfigure.x != x_->left || event.xconfigure.y != x_->top)) {
        x_->left = event.xconfigure.x;
        x_->top = event.xconfigure.y;
        if (framebuffer_) ReadRefreshRate();
      }
      break;
    case DestroyNotify:
      // A window that goes while nothing is drawn in it (paused) draws no
      // refusal: its DestroyNotify tells.
      if (event.xdestroywindow.window == x_->window) EndForDestroyedWindow();
      break;
    case ClientMessage:
      if (AnswerPing(display, event, x_->atoms)) return;
      if (event.xclient.message_type != x_->atoms.Protocols) return;
      break;
    case MappingNotify: {
      XMappingEvent mapping = event.xmapping;
      XRefreshKeyboardMapping(&mapping);
      break;
    }
    default:
      break;
  }
  input_.Append(event, x_->atoms.DeleteWindow, Queue());
}

void XWindow::Pump(WaitLimit until) {
  Display* display = x_->Get();
  // Events may wait in Xlib's connection already, read along with a reply
  // (a picture sent waits for one), where the socket no longer tells of
  // them: they are taken first, and only with none the wait begins.
  if (XEventsQueued(display, QueuedAfterFlush) == 0 && (!until || *until > Clock::now())) {
    std::array<pollfd, 1> ready{{{ConnectionNumber(display), POLLIN, 0}}};
    if (wait_.Wait(ready, until) > 0) XEventsQueued(display, QueuedAfterReading);
  }
  ServeRead();
}

void XWindow::ServeRead() {
  Display* display = x_->Get();
  // Serving an event may read more (a picture sent waits for the display).
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(event);
  }
}

}  // namespace velmo
