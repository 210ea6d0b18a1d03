#include "viewer/x11/x_window.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "window_rules/desktop_scale.h"
#include "window_rules/input_queue.h"
#include "window_rules/picture_scale.h"
#include "window_rules/pixel_blocks.h"
#include "window_rules/sunken_edge.h"
#include "window_rules/window_caption.h"
#include "pictures/page_arena.h"
#include "viewer/common/embedded_icons.h"
#include "viewer/x11/x_display.h"
#include "viewer/x11/x_framebuffer.h"

// After the program's own names: Xlib's headers make some of them macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmo {

struct XWindow::Connection {
  DisplayConnection display = OpenDisplay();
  Window window = 0;
  GC gc = nullptr;
  XAtoms atoms = InternAtoms(display.get());
  bool mapped = false;
  int left = 0, top = 0;  // as the last ConfigureNotify said
  // Waits end at a point in time on the monotonic clock (the steady clock's):
  // a wait for a length of time would start afresh, whole, each time a
  // stopped process is continued.
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);

  ~Connection() {
    if (timer >= 0) ::close(timer);
  }

  Display* Get() const { return display.get(); }
};

namespace {

void FillGrey(std::uint8_t* pixels, int pitch, int x, int y, int width, int height, std::uint8_t grey) {
  for (int row = y; row < y + height; ++row) {
    std::uint8_t* pixel = pixels + static_cast<std::ptrdiff_t>(row) * pitch + x * 4;
    for (int column = 0; column < width; ++column, pixel += 4) {
      pixel[0] = pixel[1] = pixel[2] = grey;
      pixel[3] = 0;
    }
  }
}

// The edge's lines in rows `first_row` .. `first_row + rows - 1` of a client
// area `width` pixels across, `pixels` pointing at the first of those rows;
// cut where they run below or beside it.
void DrawSunkenEdge(std::uint8_t* pixels, int pitch, int scale, int width, int first_row, int rows) {
  for (const EdgeLine& line : SunkenEdge) {
    const int x = line.X1 * scale;
    const int top = std::max(line.Y1 * scale, first_row);
    const int bottom = std::min((line.Y2 + 1) * scale, first_row + rows);
    const int w = std::min((line.X2 - line.X1 + 1) * scale, width - x);
    if (w > 0 && bottom > top) {
      FillGrey(pixels, pitch, x, top - first_row, w, bottom - top, static_cast<std::uint8_t>(line.Grey));
    }
  }
}

// As GTK has it on X: GDK_SCALE first, else the density the desktop sets
// in Xft.dpi.
int DesktopScale(Display* display) {
  if (const auto scale = ScaleFromGdkScale(std::getenv("GDK_SCALE"))) return *scale;
  const auto dpi = XftDpiFromResources(XResources(display));
  return dpi ? IntegerScaleForDpi(*dpi) : 1;
}

void SetUtf8Property(Display* display, Window window, const XAtoms& atoms, Atom name, const char* text) {
  XChangeProperty(display, window, name, atoms.Utf8String, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                  static_cast<int>(std::char_traits<char>::length(text)));
}

// What the desktop reads off a window: its title, class, fixed size and
// place, the messages it answers, its process.
void DescribeWindow(Display* display, Window window, const XAtoms& atoms, int left, int top, int width, int height) {
  XSizeHints* size = XAllocSizeHints();
  XWMHints* hints = XAllocWMHints();
  XClassHint* kind = XAllocClassHint();
  if (size == nullptr || hints == nullptr || kind == nullptr) throw XUnavailable("not enough memory to open the window");
  // A fixed size, where the window opens.
  size->flags = PMinSize | PMaxSize | USPosition;
  size->min_width = size->max_width = width;
  size->min_height = size->max_height = height;
  size->x = left;
  size->y = top;
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = NormalState;
  // The window's X class is the program's desktop id, as its desktop entry
  // says (StartupWMClass): docks then group the window with its launcher and
  // show the launcher's icon.
  std::string app_id = VELMO_APP_ID;
  kind->res_name = app_id.data();
  kind->res_class = app_id.data();
  XTextProperty title{};
  char* caption = const_cast<char*>(WindowCaption);
  if (XStringListToTextProperty(&caption, 1, &title) == 0) throw XUnavailable("not enough memory to open the window");
  XSetWMProperties(display, window, &title, &title, nullptr, 0, size, hints, kind);
  XFree(title.value);
  XFree(kind);
  XFree(hints);
  XFree(size);
  SetUtf8Property(display, window, atoms, atoms.Name, WindowCaption);
  SetUtf8Property(display, window, atoms, atoms.IconName, WindowCaption);
  const Atom protocols[] = {atoms.DeleteWindow, atoms.Ping};
  XChangeProperty(display, window, atoms.Protocols, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(protocols), 2);
  const long pid = getpid();
  XChangeProperty(display, window, atoms.Pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XChangeProperty(display, window, atoms.WindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atoms.WindowTypeNormal), 1);
}

// Whether a window manager runs (one that follows the desktop's common rules).
bool WindowManagerRuns(Display* display, const XAtoms& atoms) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool says = XGetWindowProperty(display, DefaultRootWindow(display), atoms.SupportingWmCheck, 0, 1, False,
                                       XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                    type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return says;
}

// Asks the desktop to bring the window forward and give it the keyboard,
// as a program the user has just started. Without a window manager nobody
// else would give it the keyboard: it takes it.
void Activate(Display* display, Window window, const XAtoms& atoms, bool shown) {
  if (!WindowManagerRuns(display, atoms)) {
    // Only a window on screen can have the keyboard; one shown later gets
    // it from whoever gives it then.
    if (shown) XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
    return;
  }
  XRaiseWindow(display, window);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = atoms.ActiveWindow;
  message.xclient.format = 32;
  message.xclient.data.l[0] = 1;  // from an application
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &message);
  XFlush(display);
}

}  // namespace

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
  EndProgramOnRefusal(x_->window);
  DescribeWindow(display, x_->window, x_->atoms, left, top, width, height);
  x_->gc = XCreateGC(display, x_->window, 0, nullptr);
  XMapRaised(display, x_->window);
  framebuffer_ = std::make_unique<XFramebuffer>(display, visual.Kind, visual.Depth, width, height);
  // The first picture goes out once the window is on screen, or (with a
  // window manager that is slow to show it) on its first expose.
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (!x_->mapped && Clock::now() < give_up) Pump(give_up);
  ReadRefreshRate();
  Activate(display, x_->window, x_->atoms, x_->mapped);
}

XWindow::~XWindow() {
  framebuffer_.reset();
  if (x_->gc != nullptr) XFreeGC(x_->Get(), x_->gc);
}

void XWindow::LoadFrame(int slot) {
  // Frame 0 comes from the decoding started with the window; the others are
  // decoded here, one by one, between rounds of events.
  pictures_.Load(slot);
}

void XWindow::ReadRefreshRate() {
  beat_.SetRate(RefreshRateHz(x_->Get(), x_->window, framebuffer_->Width(), framebuffer_->Height()));
}

void XWindow::ShowFrame(int slot) {
  // The same picture again (as in every pause while paused) is no step.
  if (slot != shown_slot_) pictures_.Pace().Stepped(slot);
  Show(slot);
}

void XWindow::ShowSteps(int slot, std::int64_t steps) {
  pictures_.Pace().Stepped(slot, steps);
  Show(slot);
}

void XWindow::Show(int slot) {
  // The same picture again is on screen already, or on its way; an expose
  // still repaints it.
  if (slot == shown_slot_) return;
  shown_slot_ = slot;
  unsent_ = true;
  SendDuePicture();
}

void XWindow::SendDuePicture() {
  // Before the next refresh it waits: the wait for events sends it then,
  // unless a newer picture has taken its place by that time.
  if (unsent_ && Clock::now() >= beat_.Next()) Paint(false);
}

void XWindow::ExpectFrame(int slot) { expected_slot_ = slot; }

void XWindow::PrepareExpectedFrame(Clock::time_point deadline) {
  const int slot = std::exchange(expected_slot_, -1);
  if (slot < 0 || slot == drawn_slot_ || !pictures_.Loaded(slot)) return;
  // A picture due before the next refresh would likely be passed over.
  if (unsent_ || deadline < beat_.Next()) return;
  // The framebuffer is painted whole by the next show first.
  if (!painted_) return;
  Draw(slot);
}

void XWindow::Draw(int slot) {
  // Unscaled at the drawing area's corner; the store keeps only the part
  // that fits the window, so nothing needs cutting here. Only what differs
  // from the picture in the framebuffer is drawn.
  const PictureArea area = pictures_.Difference(drawn_slot_, slot);
  const int pitch = framebuffer_->Pitch();
  std::uint8_t* corner = framebuffer_->Pixels() + SurfaceBorder * scale_ * pitch + SurfaceBorder * scale_ * 4;
  if (scale_ == 1) {
    pictures_.Convert(slot, area, corner, pitch, PixelOrder::Bgrx);
  } else {
    // Each picture pixel a block: the changed area is turned into pixels
    // once, then copied out as blocks.
    const auto staged = pictures_.Stage(slot, area, PixelOrder::Bgrx, 4);
    CopyAsBlocks(staged.Corner + area.Y * staged.Pitch + area.X * 4, staged.Pitch,
                 corner + area.Y * scale_ * pitch + area.X * scale_ * 4, pitch, area.Width, area.Height, 4, scale_);
  }
  drawn_slot_ = slot;
}

void XWindow::Paint(bool whole) {
  // Whatever comes of it, the picture has had its turn.
  unsent_ = false;
  beat_.Sent(Clock::now());
  Display* display = x_->Get();
  // The icon follows the first picture, which it would otherwise hold up on
  // its way to the display (a hundred kilobytes).
  const bool first = !std::exchange(first_sent_, true);
  if (first && SendFirst()) {
    OfferIconSizes(display, x_->window, x_->atoms, EmbeddedIcons());
    return;
  }
  std::uint8_t* pixels = framebuffer_->Pixels();
  const int pitch = framebuffer_->Pitch();
  if (!painted_) {
    // The framebuffer is blank and not yet in memory: bring in all its pages
    // with one call rather than one fault per page while it is drawn.
    PrefaultForWriting(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(framebuffer_->Height()));
    painted_ = true;
    drawn_slot_ = -1;
    whole = true;
  }
  const bool has_picture = shown_slot_ >= 0 && pictures_.Loaded(shown_slot_);
  if (whole) {
    // The picture and the edge cover the window between them.
    const bool covered = has_picture && pictures_.Slot(shown_slot_).Width >= VisibleWidth &&
                         pictures_.Slot(shown_slot_).Height >= VisibleHeight;
    if (!covered) FillGrey(pixels, pitch, 0, 0, framebuffer_->Width(), framebuffer_->Height(), 0);
    DrawSunkenEdge(pixels, pitch, scale_, framebuffer_->Width(), 0, framebuffer_->Height());
  }
  // The framebuffer may hold the picture already, made ready in the pause.
  if (has_picture && drawn_slot_ != shown_slot_) Draw(shown_slot_);
  if (whole || !has_picture) {
    framebuffer_->Put(x_->window, x_->gc, 0, 0, framebuffer_->Width(), framebuffer_->Height());
  } else {
    // Only what differs from the picture on screen goes to the screen.
    const PictureArea area = pictures_.Difference(screen_slot_, shown_slot_);
    if (!area.Empty()) {
      framebuffer_->Put(x_->window, x_->gc, (SurfaceBorder + area.X) * scale_, (SurfaceBorder + area.Y) * scale_,
                        area.Width * scale_, area.Height * scale_);
    }
  }
  screen_slot_ = has_picture ? shown_slot_ : -1;
  if (has_picture) pictures_.Pace().Sent(shown_slot_);
  if (first) OfferIconSizes(display, x_->window, x_->atoms, EmbeddedIcons());
}

bool XWindow::SendFirst() {
  if (scale_ != 1 || shown_slot_ < 0 || !pictures_.Loaded(shown_slot_)) return false;
  const YuvPicture& picture = pictures_.Slot(shown_slot_);
  if (picture.Width < VisibleWidth || picture.Height < VisibleHeight) return false;
  const int slot = shown_slot_;
  const bool sent = framebuffer_->PutInBands(x_->window, x_->gc, [&](std::uint8_t* pixels, int pitch, int first_row,
                                                                   int rows) {
    // Black, the edge's lines in this band, then the picture's rows over them.
    std::fill_n(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(rows), std::uint8_t{0});
    DrawSunkenEdge(pixels, pitch, 1, ClientWidth, first_row, rows);
    const int top = std::max(first_row, SurfaceBorder);
    const int bottom = std::min(first_row + rows, SurfaceBorder + VisibleHeight);
    if (top >= bottom) return;
    const PictureArea band{0, top - SurfaceBorder, VisibleWidth, bottom - top};
    pictures_.ConvertAt(slot, band, pixels + static_cast<std::ptrdiff_t>(top - first_row) * pitch + SurfaceBorder * 4,
                        pitch, PixelOrder::Bgrx);
  });
  if (!sent) return false;
  // The framebuffer holds nothing yet: the next picture paints it whole.
  screen_slot_ = slot;
  pictures_.Pace().Sent(slot);
  return true;
}

void XWindow::Handle(const XEvent& event) {
  Display* display = x_->Get();
  switch (event.type) {
    case Expose:
      // Before the first picture there is nothing to show; it paints the whole window.
      if (event.xexpose.count == 0 && shown_slot_ >= 0) Paint(true);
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
      if (event.xclient.message_type == x_->atoms.Protocols && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == x_->atoms.Ping) {
        // The desktop asks whether the program still answers.
        XEvent reply = event;
        reply.xclient.window = DefaultRootWindow(display);
        XSendEvent(display, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        XFlush(display);
        return;
      }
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
  input_.Append(event, x_->atoms.DeleteWindow, queued_);
}

void XWindow::Pump(Clock::time_point until) {
  Display* display = x_->Get();
  // Events may wait in Xlib's connection already, read along with a reply
  // (a picture sent waits for one), where the socket no longer tells of
  // them: they are taken first, and only with none the wait begins.
  if (XEventsQueued(display, QueuedAfterFlush) == 0 && until > Clock::now()) {
    pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {x_->timer, POLLIN, 0}};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    itimerspec at{};
    at.it_value = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (timerfd_settime(x_->timer, TFD_TIMER_ABSTIME, &at, nullptr) == 0) {
      poll(ready, 2, -1);
      std::uint64_t expired = 0;
      if ((ready[1].revents & POLLIN) != 0 && read(x_->timer, &expired, sizeof expired) < 0) expired = 0;
    }
    if (ready[0].revents != 0) XEventsQueued(display, QueuedAfterReading);
  }
  // Serving an event may read more (a picture sent waits for the display).
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(event);
  }
}

std::optional<InputEvent> XWindow::PollEvent() {
  // At the fastest pace the loop asks after every step, thousands of times a
  // second: the display's connection is read at most once a millisecond,
  // which no one can tell, instead of a system call or two each time.
  constexpr auto kPumpInterval = std::chrono::milliseconds(1);
  if (queued_.empty() && Clock::now() - last_pump_ >= kPumpInterval) {
    Pump(Clock::time_point{});
    last_pump_ = Clock::now();
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> XWindow::WaitEvent(Clock::time_point deadline) {
  // The pause has begun: the time to make the next picture is now, not
  // when it is due.
  PrepareExpectedFrame(deadline);
  while (queued_.empty()) {
    SendDuePicture();
    // A picture waiting for the refresh wakes the wait when it comes.
    const auto wake = unsent_ ? std::min(deadline, beat_.Next()) : deadline;
    if (Clock::now() >= wake) {
      if (wake == deadline) break;
      continue;
    }
    Pump(wake);
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> XWindow::WaitForScreen(Clock::time_point deadline) {
  // The screen takes a picture a refresh after the last one sent.
  return WaitEvent(std::min(deadline, std::max(Clock::now(), beat_.Next())));
}

ViewerPort::Clock::time_point XWindow::Now() { return Clock::now(); }

}  // namespace velmo
