#include "kit/x/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace velmo::testkit {
namespace {

// Reads of a window that has just gone raise X errors; they mean "nothing
// there", not a reason to stop.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A server stopped on purpose takes the connection with it; Xlib then marks
// the display dead and later calls return at once.
int QuietOnLostServer(Display*) { return 0; }
void StayAlive(Display*, void*) {}

// One colour channel of a pixel value, scaled to 8 bits.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint32_t>(value >> (bits - 8));
  const unsigned long most = (1ul << bits) - 1;
  return static_cast<std::uint32_t>((value * 255 + most / 2) / most);
}

// One read of a window property, as Xlib hands it over; the data is freed
// with the reader.
struct PropertyRead {
  PropertyRead(Display* display, Window window, const char* name, long longs, Atom wanted_type) {
    unsigned long after = 0;
    read = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, longs, False, wanted_type,
                              &type, &format, &count, &after, &data) == Success;
  }
  ~PropertyRead() {
    if (data != nullptr) XFree(data);
  }
  PropertyRead(const PropertyRead&) = delete;
  PropertyRead& operator=(const PropertyRead&) = delete;

  bool read = false;  // the server answered
  Atom type = None;   // None: the window has no such property
  int format = 0;
  unsigned long count = 0;  // items of `format` bits
  unsigned char* data = nullptr;
};

// An XImage's pixels as B, G, R, X bytes.
void ToPicture(XImage* image, const Rect& area, Picture& out) {
  out.Width = area.Width;
  out.Height = area.Height;
  out.Pixels.resize(static_cast<std::size_t>(area.Width) * area.Height);
  const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int y = 0; y < area.Height; ++y) {
    std::uint32_t* row = &out.Pixels[static_cast<std::size_t>(y) * area.Width];
    if (bgrx) {
      std::memcpy(row, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                  static_cast<std::size_t>(area.Width) * 4);
      for (int x = 0; x < area.Width; ++x) row[x] &= 0xFFFFFFu;
    } else {
      for (int x = 0; x < area.Width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        row[x] = (Channel(pixel, image->red_mask) << 16) | (Channel(pixel, image->green_mask) << 8) |
                 Channel(pixel, image->blue_mask);
      }
    }
  }
}

}  // namespace

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot connect to X display " + display);
  XSetErrorHandler(IgnoreXErrors);
  XSetIOErrorHandler(QuietOnLostServer);
  XSetIOErrorExitHandler(display_, StayAlive, nullptr);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

XWindowId XConnection::Root() const { return DefaultRootWindow(display_); }

Rect XConnection::Screen() const {
  const int screen = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

pid_t XConnection::ServerPid() const {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(ConnectionNumber(display_), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return credentials.pid;
}

std::vector<WindowInfo> XConnection::ViewableWindows(int levels) const {
  std::vector<WindowInfo> found;
  struct Walk {
    ::Display* d;
    int levels;
    std::vector<WindowInfo>& found;
    void Into(Window parent, int level) {
      Window root = 0, parent_return = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(d, parent, &root, &parent_return, &children, &count)) return;
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        found.push_back({children[i], {a.x, a.y, a.width, a.height}, a.override_redirect != 0, level});
        if (level < levels) Into(children[i], level + 1);
      }
      if (children != nullptr) XFree(children);
    }
  };
  Walk{display_, levels, found}.Into(DefaultRootWindow(display_), 1);
  return found;
}

bool XConnection::ShowsANewWindow(std::chrono::steady_clock::time_point deadline) const {
  const Window root = DefaultRootWindow(display_);
  const Window probe = XCreateSimpleWindow(display_, root, 0, 0, 16, 16, 0, 0, 0);
  XMapWindow(display_, probe);
  XSync(display_, False);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    XWindowAttributes a{};
    shown = XGetWindowAttributes(display_, probe, &a) != 0 && a.map_state == IsViewable;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XDestroyWindow(display_, probe);
  XSync(display_, False);
  return shown;
}

std::optional<Rect> XConnection::Inside(XWindowId window) const {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, window, &a)) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return Rect{x, y, a.width, a.height};
}

std::optional<unsigned long> XConnection::CardinalProperty(XWindowId window, const char* name) const {
  const PropertyRead property(display_, window, name, 1, XA_CARDINAL);
  if (!property.read || property.data == nullptr || property.count != 1 || property.format != 32) return std::nullopt;
  return *reinterpret_cast<unsigned long*>(property.data);
}

void XConnection::SetStringProperty(XWindowId window, const char* name, const std::string& value) const {
  XChangeProperty(display_, window, XInternAtom(display_, name, False), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
  XSync(display_, False);
}

std::string XConnection::TextProperty(XWindowId window, const char* name) const {
  const PropertyRead property(display_, window, name, 1024, XInternAtom(display_, "UTF8_STRING", False));
  if (!property.read || property.data == nullptr) return {};
  return std::string(reinterpret_cast<char*>(property.data), property.count);
}

bool XConnection::HasProperty(XWindowId window, const char* name) const {
  const PropertyRead property(display_, window, name, 0, AnyPropertyType);
  return property.read && property.type != None;
}

std::vector<unsigned long> XConnection::CardinalListProperty(XWindowId window, const char* name) const {
  constexpr long kMostItems = 1L << 22;  // a 2048 px square icon with room to spare
  const PropertyRead property(display_, window, name, kMostItems, XA_CARDINAL);
  if (!property.read || property.data == nullptr || property.format != 32) return {};
  // Xlib hands 32-bit items over as longs, whatever the width of a long.
  const auto* items = reinterpret_cast<const unsigned long*>(property.data);
  return std::vector<unsigned long>(items, items + property.count);
}

std::optional<std::pair<std::string, std::string>> XConnection::ClassHint(XWindowId window) const {
  XClassHint hint{};
  if (XGetClassHint(display_, window, &hint) == 0) return std::nullopt;
  std::pair<std::string, std::string> names{hint.res_name != nullptr ? hint.res_name : "",
                                            hint.res_class != nullptr ? hint.res_class : ""};
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return names;
}

void XConnection::Sync() const { XSync(display_, False); }

struct ScreenGrabber::SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo info{};
  Visual* visual = nullptr;
  int depth = 0;
};

ScreenGrabber::ScreenGrabber(const XConnection& x) : x_(x), shared_memory_(XShmQueryExtension(x.Display())) {}

ScreenGrabber::~ScreenGrabber() { ReleaseShared(); }

void ScreenGrabber::ReleaseShared() {
  if (shared_ == nullptr) return;
  XShmDetach(x_.Display(), &shared_->info);
  XDestroyImage(shared_->image);  // an image over shared memory leaves that memory alone
  shmdt(shared_->info.shmaddr);
  delete shared_;
  shared_ = nullptr;
}

bool ScreenGrabber::Grab(XWindowId drawable, const Rect& area, Picture& out, unsigned long* serial) {
  if (area.Width <= 0 || area.Height <= 0) return false;
  return shared_memory_ ? GrabShared(drawable, area, out, serial) : GrabCopied(drawable, area, out, serial);
}

bool ScreenGrabber::GrabCopied(XWindowId drawable, const Rect& area, Picture& out, unsigned long* serial) {
  if (serial != nullptr) *serial = NextRequest(x_.Display());
  XImage* image = XGetImage(x_.Display(), drawable, area.X, area.Y, static_cast<unsigned>(area.Width),
                            static_cast<unsigned>(area.Height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  ToPicture(image, area, out);
  XDestroyImage(image);
  return true;
}

bool ScreenGrabber::GrabShared(XWindowId drawable, const Rect& area, Picture& out, unsigned long* serial) {
  ::Display* d = x_.Display();
  // The image must match the drawable's pixel layout: the screen's, or a
  // window's own (asked of the server, so not for the root).
  XWindowAttributes a{};
  a.visual = DefaultVisual(d, DefaultScreen(d));
  a.depth = DefaultDepth(d, DefaultScreen(d));
  if (drawable != x_.Root() && !XGetWindowAttributes(d, drawable, &a)) return false;
  const bool fits = shared_ != nullptr && shared_->image->width == area.Width &&
                    shared_->image->height == area.Height && shared_->visual == a.visual &&
                    shared_->depth == a.depth;
  if (!fits) {
    ReleaseShared();
    auto made = std::make_unique<SharedImage>();
    made->visual = a.visual;
    made->depth = a.depth;
    made->image = XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &made->info,
                                  static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height));
    if (made->image == nullptr) return GrabCopied(drawable, area, out, serial);
    made->info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(made->image->bytes_per_line) *
                                               static_cast<std::size_t>(made->image->height),
                              IPC_CREAT | 0600);
    made->info.shmaddr = made->image->data = static_cast<char*>(shmat(made->info.shmid, nullptr, 0));
    made->info.readOnly = False;
    XShmAttach(d, &made->info);
    XSync(d, False);
    shmctl(made->info.shmid, IPC_RMID, nullptr);  // goes away with the last user
    shared_ = made.release();
  }
  if (serial != nullptr) *serial = NextRequest(d);
  if (!XShmGetImage(d, drawable, shared_->image, area.X, area.Y, AllPlanes)) return false;
  ToPicture(shared_->image, area, out);
  return true;
}

}  // namespace velmo::testkit
