// The floor under velmo's first frame: the least any program does to show
// frame 0 on X. One Xlib connection, a plain window of velmo's client size,
// one TurboJPEG decode, one XPutImage on the first Expose; nothing else
// linked. velmo_compare times it as it times velmo.
//
// Usage: velmo_floor FRAME_0.jpg. It reads the file from disk (a page-cache
// read of about 100 KB, far below a millisecond) where velmo has it built in.
// It ends when its window is closed (WM_DELETE_WINDOW) or it is killed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "window_rules/picture_scale.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "velmo_floor: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: velmo_floor FRAME_0.jpg");
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file), {}};
  if (jpeg.empty()) return Fail("cannot read the frame");

  Display* display = XOpenDisplay(nullptr);
  if (!display) return Fail("cannot open the display");
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  // Decoded B, G, R, X bytes are the pixels of a little-endian 24-bit TrueColor server as they are.
  if (DefaultDepth(display, screen) != 24 || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) {
    return Fail("needs a 24-bit TrueColor screen");
  }
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, velmo::ClientWidth,
                                            velmo::ClientHeight, 0, 0, BlackPixel(display, screen));
  Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &close, 1);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  // The server maps the window while we decode.
  XFlush(display);

  tjhandle decoder = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (!decoder || tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                      &colourspace) != 0) {
    return Fail("not a JPEG picture");
  }
  if (width < velmo::VisibleWidth || height < velmo::VisibleHeight) return Fail("the frame is too small");
  std::vector<char> pixels(static_cast<std::size_t>(width) * height * 4);
  // The accurate DCT, as velmo decodes: the same work, so only what lies around it differs.
  if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(pixels.data()), width,
                    width * 4, height, TJPF_BGRX, TJFLAG_ACCURATEDCT) != 0) {
    return Fail(tjGetErrorStr2(decoder));
  }
  tjDestroy(decoder);
  XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, pixels.data(), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      // The frame's top-left corner inside velmo's sunken edge, cut as velmo cuts it.
      XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, velmo::SurfaceBorder,
                velmo::SurfaceBorder, velmo::VisibleWidth, velmo::VisibleHeight);
      XFlush(display);
    } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == close) {
      break;
    }
  }
  // The pixels are ours, not Xlib's: no XDestroyImage.
  XCloseDisplay(display);
  return 0;
}
