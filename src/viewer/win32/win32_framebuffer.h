#pragma once

#include <windows.h>

#include <cstdint>

namespace velmo {

// The window's pixels in the program's own memory: a top-down DIB section
// of 32-bit pixels (B, G, R, unused), copied to the window with BitBlt.
class Win32Framebuffer {
 public:
  // Throws WindowUnavailable with a one-line reason.
  Win32Framebuffer(HDC window_dc, int width, int height);
  ~Win32Framebuffer();
  Win32Framebuffer(const Win32Framebuffer&) = delete;
  Win32Framebuffer& operator=(const Win32Framebuffer&) = delete;

  std::uint8_t* Pixels() const { return pixels_; }
  int Pitch() const { return width_ * 4; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Copies a rectangle of it to the same place of the window.
  void Put(HDC window_dc, int x, int y, int width, int height) const;

 private:
  int width_;
  int height_;
  HDC memory_dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ replaced_ = nullptr;  // the memory DC's own bitmap, put back before it goes
  std::uint8_t* pixels_ = nullptr;
};

}  // namespace velmo
