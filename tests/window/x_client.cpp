/*
 * Gives a test its own Xlib connection to the X server, through which it finds a process's window,
 * reads its title, place and pixels, and sends it keys, pointer moves, clicks and close requests
 * by the XTest extension. The connection is held as an opaque pointer and cast back by Dpy in
 * every method. The constructor installs error handlers that make lost windows and a lost server
 * harmless, so later calls simply return. Calls that must take effect before the test looks again
 * end in XSync, while the input helpers only flush; QueuePointerMove does neither and leaves that
 * to Flush.
 */
#include "x_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace velmo::testing {
namespace {

// The header keeps the display as void* so that it need not include Xlib; every method turns it
// back here.
Display* Dpy(void* d) { return static_cast<Display*>(d); }

// Reads of a window that has just gone raise X errors; the test treats those
// as "no picture", not as a reason to abort.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A server the test stops on purpose takes the connection with it; Xlib then
// marks the display dead and later calls return at once.
int QuietOnLostServer(Display*) { return 0; }
// Installed as the exit handler on a lost connection: doing nothing in place of Xlib's default
// exit keeps the test process running.
void StayAlive(Display*, void*) {}

// Reads a single 32-bit CARDINAL from `property`, or nothing when it is absent, of another type or
// format, or has no element; Xlib hands format-32 data back as longs, hence the unsigned long
// read.
std::optional<unsigned long> CardinalProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count == 1 && format == 32) {
    value = *reinterpret_cast<unsigned long*>(data);
  }
  // Xlib can return a buffer even when the checks fail, so it is freed on every path.
  if (data != nullptr) XFree(data);
  return value;
}

// Presses and releases the key that makes `keysym`, holding Shift if it sits
// on the key's second level.
void PressKeysym(Display* d, KeySym keysym, const std::string& name) {
  // A keycode of 0 means the current keymap has no key for this keysym.
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) throw std::runtime_error("no key makes " + name);
  // Level 0 is the unshifted symbol; for 'A' on a layout whose key gives 'a' at level 0 the two
  // differ, so Shift is held around the press.
  const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != keysym;
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
  XFlush(d);
}

}  // namespace

// Xlib's handlers are process-wide, so installing them here covers every connection in the test.
XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot connect to X display " + display);
  XSetErrorHandler(IgnoreXErrors);
  XSetIOErrorHandler(QuietOnLostServer);
  XSetIOErrorExitHandler(Dpy(display_), StayAlive, nullptr);
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(Dpy(display_), &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the X server lacks the XTest extension");
  }
}

XClient::~XClient() { XCloseDisplay(Dpy(display_)); }

// Only direct children of the root are examined, one call to XQueryTree per round, with a 2 ms
// pause between rounds.
std::optional<unsigned long> XClient::WaitForWindowOf(int pid, std::chrono::milliseconds timeout) {
  Display* d = Dpy(display_);
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A do-while so that even a zero timeout checks once.
  do {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<unsigned long> found;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // An absent _NET_WM_PID gives an empty optional, which compares unequal to every pid.
        if (CardinalProperty(d, children[i], pid_atom) == static_cast<unsigned long>(pid) &&
            XGetWindowAttributes(d, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
      }
      if (children != nullptr) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// Reads at most 1024 32-bit units (4096 bytes) of the UTF-8 title; a missing or differently typed
// property yields an empty string.
std::string XClient::Caption(unsigned long window) {
  Display* d = Dpy(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string caption;
  if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    caption.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return caption;
}

// XTranslateCoordinates of the origin gives the client area's corner in root coordinates; a failed
// attributes call leaves the zeroed size, which Grab treats as no window.
WindowGeometry XClient::Geometry(unsigned long window) {
  Display* d = Dpy(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

std::optional<Screenshot> XClient::Grab(unsigned long window) {
  Display* d = Dpy(display_);
  const WindowGeometry g = Geometry(window);
  if (g.width <= 0 || g.height <= 0) return std::nullopt;
  // Read the screen, not the window: what a person sees, overlaps included.
  XImage* image = XGetImage(d, DefaultRootWindow(d), g.x, g.y, static_cast<unsigned>(g.width),
                            static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Screenshot shot{g.width, g.height, {}};
  shot.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
  // 32 bits per pixel in LSB order is already the B, G, R, X layout of Screenshot, so whole rows
  // can be copied.
  const bool packed = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < g.height; ++y) {
    std::uint32_t* row = &shot.pixels[static_cast<std::size_t>(y) * g.width];
    if (packed) {
      // Rows are read with the image's own stride, which can exceed width * 4.
      std::memcpy(row, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                  static_cast<std::size_t>(g.width) * 4);
      // The padding byte is undefined; masking it makes 0xFF336699 read as 0x00336699, so pixels
      // compare by colour alone.
      for (int x = 0; x < g.width; ++x) row[x] &= 0xFFFFFFu;
    } else {
      for (int x = 0; x < g.width; ++x) row[x] = XGetPixel(image, x, y) & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return shot;
}

void XClient::Focus(unsigned long window) {
  XSetInputFocus(Dpy(display_), window, RevertToParent, CurrentTime);
  // XSync makes the focus change reach the server before any input that follows.
  XSync(Dpy(display_), False);
}

void XClient::Type(char character) {
  const std::string name = character == ' ' ? "space" : std::string(1, character);
  KeySym keysym = XStringToKeysym(name.c_str());
  // XStringToKeysym knows punctuation only by names such as "comma"; for printable ASCII the
  // keysym equals the character code, which serves as the fallback.
  if (keysym == NoSymbol) keysym = static_cast<KeySym>(static_cast<unsigned char>(character));
  PressKeysym(Dpy(display_), keysym, "'" + name + "'");
}

void XClient::PressKey(const std::string& keysym_name) {
  PressKeysym(Dpy(display_), XStringToKeysym(keysym_name.c_str()), keysym_name);
}

void XClient::MovePointer(unsigned long window, int x, int y) {
  const WindowGeometry g = Geometry(window);
  // Screen -1 moves the pointer on the current screen; window-relative coordinates are turned into
  // root ones first.
  XTestFakeMotionEvent(Dpy(display_), -1, g.x + x, g.y + y, CurrentTime);
  XFlush(Dpy(display_));
}

// The geometry is passed in so a burst of moves costs no round trip each; the events go out with
// the next flush or Flush().
void XClient::QueuePointerMove(const WindowGeometry& window, int x, int y) {
  XTestFakeMotionEvent(Dpy(display_), -1, window.x + x, window.y + y, CurrentTime);
}

void XClient::Button(int button, bool pressed) {
  XTestFakeButtonEvent(Dpy(display_), static_cast<unsigned>(button), pressed ? True : False,
                       CurrentTime);
  XFlush(Dpy(display_));
}

void XClient::Click(int button) {
  Button(button, true);
  Button(button, false);
}

void XClient::DoubleClick(int button) {
  Click(button);
  Click(button);
}

// A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent with an empty event mask so it
// reaches the window's owning client.
void XClient::RequestClose(unsigned long window) {
  Display* d = Dpy(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XFlush(d);
}

unsigned long XClient::Cover(unsigned long window) {
  Display* d = Dpy(display_);
  const WindowGeometry g = Geometry(window);
  XSetWindowAttributes attributes{};
  // Override-redirect keeps a window manager from placing or decorating the cover, so it lies
  // exactly over the client area.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
  const Window cover = XCreateWindow(d, DefaultRootWindow(d), g.x, g.y, static_cast<unsigned>(g.width),
                                     static_cast<unsigned>(g.height), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, cover);
  // Synced so the cover is mapped before the test grabs the screen.
  XSync(d, False);
  return cover;
}

void XClient::Uncover(unsigned long cover) {
  XDestroyWindow(Dpy(display_), cover);
  XSync(Dpy(display_), False);
}

void XClient::Unmap(unsigned long window) {
  XUnmapWindow(Dpy(display_), window);
  XSync(Dpy(display_), False);
}

void XClient::Map(unsigned long window) {
  XMapWindow(Dpy(display_), window);
  XSync(Dpy(display_), False);
}

void XClient::Flush() { XSync(Dpy(display_), False); }

}  // namespace velmo::testing
