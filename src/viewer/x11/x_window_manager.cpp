#include "viewer/x11/x_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "window_rules/window_caption.h"
#include "viewer/common/window_unavailable.h"

namespace velmo {
namespace {

void SetUtf8Property(Display* display, Window window, const XAtoms& atoms, Atom name, const char* text) {
  XChangeProperty(display, window, name, atoms.Utf8String, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                  static_cast<int>(std::char_traits<char>::length(text)));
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

}  // namespace

void DescribeWindow(Display* display, Window window, const XAtoms& atoms, int left, int top, int width, int height) {
  XSizeHints* size = XAllocSizeHints();
  XWMHints* hints = XAllocWMHints();
  XClassHint* kind = XAllocClassHint();
  if (size == nullptr || hints == nullptr || kind == nullptr) {
    throw WindowUnavailable("not enough memory to open the window");
  }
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
  if (XStringListToTextProperty(&caption, 1, &title) == 0) {
    throw WindowUnavailable("not enough memory to open the window");
  }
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

void Activate(Display* display, Window window, const XAtoms& atoms, bool shown) {
  // Without a window manager nobody else would give it the keyboard: it
  // takes it.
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

bool AnswerPing(Display* display, const XEvent& event, const XAtoms& atoms) {
  if (event.type != ClientMessage || event.xclient.message_type != atoms.Protocols || event.xclient.format != 32 ||
      static_cast<Atom>(event.xclient.data.l[0]) != atoms.Ping) {
    return false;
  }
  // The desktop asks whether the program still answers.
  XEvent reply = event;
  reply.xclient.window = DefaultRootWindow(display);
  XSendEvent(display, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  XFlush(display);
  return true;
}

void OfferIconSizes(Display* display, Window window, const XAtoms& atoms, std::span<const EmbeddedIcon> icons) {
  // Each size: width, height, then one 0xAARRGGBB value per pixel. Xlib takes
  // 32-bit property items as longs, whatever the width of a long.
  std::vector<unsigned long> data;
  for (const EmbeddedIcon& icon : icons) {
    data.push_back(static_cast<unsigned long>(icon.Size));
    data.push_back(static_cast<unsigned long>(icon.Size));
    for (std::size_t i = 0; i + 3 < icon.Rgba.size(); i += 4) {
      data.push_back(static_cast<unsigned long>(icon.Rgba[i + 3]) << 24 |
                     static_cast<unsigned long>(icon.Rgba[i]) << 16 |
                     static_cast<unsigned long>(icon.Rgba[i + 1]) << 8 | icon.Rgba[i + 2]);
    }
  }
  if (data.empty()) return;
  XChangeProperty(display, window, atoms.Icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace velmo
