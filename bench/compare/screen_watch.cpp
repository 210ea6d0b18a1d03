#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace velmo::bench {
namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

// Windows vanish while we look at them; that is no reason to stop.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ScreenWatch::ScreenWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot connect to X display " + display);
  XSetErrorHandler(IgnoreXErrors);
  Display* d = Dpy(display_);
  int damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event_, &damage_error)) {
    throw std::runtime_error("the X server lacks the Damage extension");
  }
  if (!XShmQueryExtension(d)) throw std::runtime_error("the X server lacks shared-memory images");
  // Every drawing anywhere on the screen, each reported as it happens.
  damage_ = XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
  XSync(d, False);
}

void ScreenWatch::ReleaseShmImage() {
  if (shm_image_ == nullptr) return;
  auto* info = static_cast<XShmSegmentInfo*>(shm_info_);
  XShmDetach(Dpy(display_), info);
  XDestroyImage(static_cast<XImage*>(shm_image_));
  shmdt(info->shmaddr);
  delete info;
  shm_image_ = nullptr;
  shm_info_ = nullptr;
}

ScreenWatch::~ScreenWatch() {
  Display* d = Dpy(display_);
  ReleaseShmImage();
  XDamageDestroy(d, damage_);
  XCloseDisplay(d);
}

pid_t ScreenWatch::ServerPid() const {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(ConnectionNumber(Dpy(display_)), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    return -1;
  }
  return credentials.pid;
}

unsigned long ScreenWatch::Root() const { return DefaultRootWindow(Dpy(display_)); }

std::vector<unsigned long> ScreenWatch::TopLevelWindows() {
  Display* d = Dpy(display_);
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<std::pair<long, unsigned long>> found;
  if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && !a.override_redirect) {
        found.push_back({-static_cast<long>(a.width) * a.height, children[i]});
      }
    }
    if (children != nullptr) XFree(children);
  }
  std::sort(found.begin(), found.end());
  std::vector<unsigned long> windows;
  for (const auto& [area, window] : found) windows.push_back(window);
  return windows;
}

std::optional<Rect> ScreenWatch::Inside(unsigned long window) {
  Display* d = Dpy(display_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return Rect{x, y, a.width, a.height};
}

void ScreenWatch::Drain(std::vector<Paint>& out, bool read_more) {
  Display* d = Dpy(display_);
  while ((read_more ? XPending(d) : XEventsQueued(d, QueuedAlready)) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == damage_event_ + XDamageNotify) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      out.push_back({NowMs(), {damage.area.x, damage.area.y, damage.area.width, damage.area.height},
                     damage.serial});
    }
  }
}

void ScreenWatch::WaitPaints(std::vector<Paint>& out, double timeout_ms) {
  Display* d = Dpy(display_);
  const std::size_t had = out.size();
  Drain(out, true);
  if (out.size() > had || timeout_ms <= 0) return;
  pollfd fd{ConnectionNumber(d), POLLIN, 0};
  const double deadline = NowMs() + timeout_ms;
  while (out.size() == had) {
    const double left = deadline - NowMs();
    if (left <= 0) return;
    poll(&fd, 1, std::max(1, static_cast<int>(left)));
    Drain(out, true);
  }
}

bool ScreenWatch::Grab(const Rect& area, std::vector<std::uint32_t>& pixels, std::vector<Paint>& before,
                       unsigned long* serial) {
  Display* d = Dpy(display_);
  if (area.width <= 0 || area.height <= 0) return false;
  if (shm_image_ == nullptr || area.width > shm_width_ || area.height > shm_height_) {
    ReleaseShmImage();
    auto* info = new XShmSegmentInfo{};
    const int screen = DefaultScreen(d);
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                                    ZPixmap, nullptr, info, static_cast<unsigned>(area.width),
                                    static_cast<unsigned>(area.height));
    info->shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                         IPC_CREAT | 0600);
    info->shmaddr = image->data = static_cast<char*>(shmat(info->shmid, nullptr, 0));
    info->readOnly = False;
    XShmAttach(d, info);
    XSync(d, False);
    shmctl(info->shmid, IPC_RMID, nullptr);  // goes away with the last user
    shm_image_ = image;
    shm_info_ = info;
    shm_width_ = area.width;
    shm_height_ = area.height;
  }
  auto* image = static_cast<XImage*>(shm_image_);
  // Grab the biggest size made so far, starting at the area's corner, then
  // keep the area: the segment's image has a fixed size.
  const int x = std::min(area.x, DisplayWidth(d, DefaultScreen(d)) - shm_width_);
  const int y = std::min(area.y, DisplayHeight(d, DefaultScreen(d)) - shm_height_);
  if (serial != nullptr) *serial = NextRequest(d);
  if (x < 0 || y < 0 || !XShmGetImage(d, DefaultRootWindow(d), image, x, y, AllPlanes)) return false;
  // Events sent before the reply are in the queue now; reading on would
  // take in drawing done after the pixels were read.
  Drain(before, false);
  if (image->bits_per_pixel != 32) return false;
  pixels.resize(static_cast<std::size_t>(area.width) * area.height);
  for (int row = 0; row < area.height; ++row) {
    std::memcpy(&pixels[static_cast<std::size_t>(row) * area.width],
                image->data + static_cast<std::ptrdiff_t>(row + area.y - y) * image->bytes_per_line +
                    static_cast<std::ptrdiff_t>(area.x - x) * 4,
                static_cast<std::size_t>(area.width) * 4);
  }
  return true;
}

}  // namespace velmo::bench
