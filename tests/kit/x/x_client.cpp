#include "kit/x/x_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace velmo::testkit {
namespace {

// Presses and releases the key that makes `keysym`, holding Shift if it sits
// on the key's second level.
void PressKeysym(Display* d, KeySym keysym, const std::string& name) {
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) throw std::runtime_error("no key makes " + name);
  const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != keysym;
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
  XFlush(d);
}

}  // namespace

XClient::XClient(const std::string& display) : x_(display), grabber_(x_) {
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(x_.Display(), &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the X server lacks the XTest extension");
  }
}

std::optional<XWindowId> XClient::WaitForWindowOf(int pid, std::chrono::milliseconds timeout,
                                                const std::string& caption) {
  // Top-level windows, and the windows inside a window manager's frames.
  constexpr int kLevels = 3;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    for (const WindowInfo& window : x_.ViewableWindows(kLevels)) {
      if (x_.CardinalProperty(window.Id, "_NET_WM_PID") == static_cast<unsigned long>(pid)) return window.Id;
      if (!caption.empty() && x_.TextProperty(window.Id, "_NET_WM_NAME") == caption) return window.Id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string XClient::Caption(XWindowId window) { return x_.TextProperty(window, "_NET_WM_NAME"); }

Rect XClient::Geometry(XWindowId window) { return x_.Inside(window).value_or(Rect{}); }

std::optional<Picture> XClient::Grab(XWindowId window) {
  const Rect g = Geometry(window);
  return Grab(window, {0, 0, g.Width, g.Height});
}

std::optional<Picture> XClient::Grab(XWindowId window, const Rect& area) {
  Picture picture;
  if (!Grab(window, area, picture)) return std::nullopt;
  return picture;
}

bool XClient::Grab(XWindowId window, const Rect& area, Picture& out) { return grabber_.Grab(window, area, out); }

void XClient::Focus(XWindowId window) {
  XSetInputFocus(x_.Display(), window, RevertToParent, CurrentTime);
  XSync(x_.Display(), False);
}

void XClient::Type(char character) {
  const std::string name = character == ' ' ? "space" : std::string(1, character);
  KeySym keysym = XStringToKeysym(name.c_str());
  if (keysym == NoSymbol) keysym = static_cast<KeySym>(static_cast<unsigned char>(character));
  PressKeysym(x_.Display(), keysym, "'" + name + "'");
}

void XClient::PressKey(const std::string& keysym_name) {
  PressKeysym(x_.Display(), XStringToKeysym(keysym_name.c_str()), keysym_name);
}

void XClient::MovePointer(XWindowId window, int x, int y) {
  const Rect g = Geometry(window);
  XTestFakeMotionEvent(x_.Display(), -1, g.X + x, g.Y + y, CurrentTime);
  XFlush(x_.Display());
}

void XClient::QueuePointerMove(const Rect& window, int x, int y) {
  XTestFakeMotionEvent(x_.Display(), -1, window.X + x, window.Y + y, CurrentTime);
}

void XClient::MovePointerOnScreen(int x, int y) {
  XTestFakeMotionEvent(x_.Display(), -1, x, y, CurrentTime);
  XFlush(x_.Display());
}

void XClient::Button(int button, bool pressed) {
  XTestFakeButtonEvent(x_.Display(), static_cast<unsigned>(button), pressed ? True : False,
                       CurrentTime);
  XFlush(x_.Display());
}

void XClient::Click(int button) {
  Button(button, true);
  Button(button, false);
}

void XClient::DoubleClick(int button) {
  Click(button);
  Click(button);
}

void XClient::Move(XWindowId window, int x, int y) {
  XMoveWindow(x_.Display(), window, x, y);
  XSync(x_.Display(), False);
}

void XClient::RequestClose(XWindowId window) {
  Display* d = x_.Display();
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

void XClient::Destroy(XWindowId window) {
  XDestroyWindow(x_.Display(), window);
  XSync(x_.Display(), False);
}

XWindowId XClient::Cover(XWindowId window) {
  Display* d = x_.Display();
  const Rect g = Geometry(window);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
  const Window cover = XCreateWindow(d, DefaultRootWindow(d), g.X, g.Y, static_cast<unsigned>(g.Width),
                                     static_cast<unsigned>(g.Height), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, cover);
  XSync(d, False);
  return cover;
}

void XClient::Uncover(XWindowId cover) {
  XDestroyWindow(x_.Display(), cover);
  XSync(x_.Display(), False);
}

void XClient::Unmap(XWindowId window) {
  XUnmapWindow(x_.Display(), window);
  XSync(x_.Display(), False);
}

void XClient::Map(XWindowId window) {
  XMapWindow(x_.Display(), window);
  XSync(x_.Display(), False);
}

void XClient::Flush() { XSync(x_.Display(), False); }

}  // namespace velmo::testkit
