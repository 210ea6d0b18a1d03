#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velmo {

// The pixels of the window's client area as the program draws them: B, G,
// R and an unused byte a pixel, rows Pitch() bytes apart. Shared with the
// X server where it can be (MIT-SHM, a local display), so a picture is put
// on screen without going through the connection. Screens whose pixels
// differ (16-bit, other byte orders) get the pixels converted on the way.
class XFramebuffer {
 public:
  XFramebuffer(Display* display, Visual* visual, int depth, int width, int height);
  ~XFramebuffer();
  XFramebuffer(const XFramebuffer&) = delete;
  XFramebuffer& operator=(const XFramebuffer&) = delete;

  std::uint8_t* Pixels() { return pixels_; }
  int Pitch() const { return pitch_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Puts the rectangle at (x, y) into `drawable` at the same place. Returns
  // once the display has read the pixels: they may be drawn over then.
  void Put(Drawable drawable, GC gc, int x, int y, int width, int height);

  // Fills rows `first_row` .. `first_row + rows - 1`, `width` pixels each,
  // laid out as Pixels() are, rows `pitch` bytes apart.
  using DrawRows = std::function<void(std::uint8_t* pixels, int pitch, int first_row, int rows)>;
  // Sends the whole client area drawn a band of rows at a time by `draw`
  // through the connection, the framebuffer untouched: the display faults
  // in each page of shared memory the first time it reads it, several times
  // the cost of the drawing. False where the display's pixels differ.
  bool PutInBands(Drawable drawable, GC gc, const DrawRows& draw);

 private:
  // Where a colour's 8 bits go in a pixel of the display's own: its top
  // bits, shifted (for displays that do not take the bytes as they are).
  struct Channel {
    int drop = 0;   // low bits of the 8 that do not fit
    int shift = 0;  // of the bits that do
  };
  static Channel ChannelFor(unsigned long mask);

  // Whether the display takes B, G, R, unused bytes as they are.
  bool direct_ = false;
  Channel red_, green_, blue_;
  Display* display_;
  Visual* visual_;
  int depth_;
  int width_, height_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  std::vector<std::uint8_t> own_;        // the image's pixels where they are not shared
  std::vector<std::uint8_t> converted_;  // the pixels as drawn, where the display's differ
  std::uint8_t* pixels_ = nullptr;
  int pitch_ = 0;
};

}  // namespace velmo
