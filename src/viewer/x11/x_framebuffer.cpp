#include "viewer/x11/x_framebuffer.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "viewer/x11/x_display.h"

namespace velmo {
namespace {

// Set by TrapAttachError: the display could not map the shared memory (a
// display reached over a network, a server without access to it).
bool g_attach_refused = false;

int TrapAttachError(Display*, XErrorEvent*) {
  g_attach_refused = true;
  return 0;
}

}  // namespace

XFramebuffer::Channel XFramebuffer::ChannelFor(unsigned long mask) {
  if (mask == 0) return {8, 0};
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  return {std::max(0, 8 - bits), shift + std::max(0, bits - 8)};
}

XFramebuffer::XFramebuffer(Display* display, Visual* visual, int depth, int width, int height)
    : display_(display), visual_(visual), depth_(depth), width_(width), height_(height) {
  direct_ = (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
            visual->blue_mask == 0xFF && ImageByteOrder(display) == LSBFirst;
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (XShmQueryExtension(display)) {
    image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm_, w, h);
    if (image_ != nullptr) {
      const auto size = static_cast<std::size_t>(image_->bytes_per_line) * h;
      shm_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
      void* memory = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (memory != reinterpret_cast<void*>(-1)) {
        shm_.shmaddr = image_->data = static_cast<char*>(memory);
        shm_.readOnly = False;
        g_attach_refused = false;
        const auto previous = XSetErrorHandler(TrapAttachError);
        const bool attached = XShmAttach(display, &shm_) != 0;
        XSync(display, False);
        XSetErrorHandler(previous);
        shared_ = attached && !g_attach_refused;
        if (!shared_) shmdt(memory);
      }
      // Freed once both sides have let go of it, however the program ends.
      if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
      if (!shared_) {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
  }
  if (!shared_) {
    image_ = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h, 32, 0);
    if (image_ == nullptr) throw WindowUnavailable("cannot draw in the window (no image of its size)");
    own_.resize(static_cast<std::size_t>(image_->bytes_per_line) * h);
    image_->data = reinterpret_cast<char*>(own_.data());
  }
  if (direct_ && image_->bits_per_pixel == 32) {
    pixels_ = reinterpret_cast<std::uint8_t*>(image_->data);
    pitch_ = image_->bytes_per_line;
  } else {
    direct_ = false;
    red_ = ChannelFor(visual->red_mask);
    green_ = ChannelFor(visual->green_mask);
    blue_ = ChannelFor(visual->blue_mask);
    converted_.resize(static_cast<std::size_t>(width) * 4 * h);
    pixels_ = converted_.data();
    pitch_ = width * 4;
  }
}

XFramebuffer::~XFramebuffer() {
  if (shared_) {
    XShmDetach(display_, &shm_);
    shmdt(shm_.shmaddr);
  }
  // The pixels are not Xlib's to free.
  image_->data = nullptr;
  XDestroyImage(image_);
}

void XFramebuffer::Put(Drawable drawable, GC gc, int x, int y, int width, int height) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  width = std::min(width, width_ - x);
  height = std::min(height, height_ - y);
  if (width <= 0 || height <= 0) return;
  if (!direct_) {
    for (int row = y; row < y + height; ++row) {
      const std::uint8_t* pixel = pixels_ + static_cast<std::ptrdiff_t>(row) * pitch_ + x * 4;
      for (int column = x; column < x + width; ++column, pixel += 4) {
        const unsigned long value = static_cast<unsigned long>(pixel[2] >> red_.drop) << red_.shift |
                                    static_cast<unsigned long>(pixel[1] >> green_.drop) << green_.shift |
                                    static_cast<unsigned long>(pixel[0] >> blue_.drop) << blue_.shift;
        XPutPixel(image_, column, row, value);
      }
    }
  }
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (shared_) {
    XShmPutImage(display_, drawable, gc, image_, x, y, x, y, w, h, False);
    // The display reads the shared pixels when it gets to the request: the
    // next picture may only be drawn over them after that.
    XSync(display_, False);
  } else {
    XPutImage(display_, drawable, gc, image_, x, y, x, y, w, h);
    XFlush(display_);
  }
}

bool XFramebuffer::PutInBands(Drawable drawable, GC gc, const DrawRows& draw) {
  if (!direct_) return false;
  // A band at a time: a small buffer, soon in memory, instead of a whole
  // picture's worth of new pages. An even number of rows, so that each band
  // of the picture starts on a whole chroma sample.
  constexpr int kBandRows = 64;
  const int pitch = width_ * 4;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(pitch) * kBandRows);
  XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(band.data()), static_cast<unsigned>(width_), kBandRows, 32,
                               pitch);
  if (image == nullptr) return false;
  if (image->bits_per_pixel != 32) {
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  for (int row = 0; row < height_; row += kBandRows) {
    const int rows = std::min(kBandRows, height_ - row);
    draw(band.data(), pitch, row, rows);
    XPutImage(display_, drawable, gc, image, 0, 0, 0, row, static_cast<unsigned>(width_), static_cast<unsigned>(rows));
  }
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(display_);
  return true;
}

}  // namespace velmo
