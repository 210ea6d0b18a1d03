#include "viewer/win32/win32_framebuffer.h"

#include "viewer/win32/win32_display.h"
#include "viewer/common/window_unavailable.h"

namespace velmo {

Win32Framebuffer::Win32Framebuffer(HDC window_dc, int width, int height) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: rows in memory order, as the pictures are drawn
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  memory_dc_ = CreateCompatibleDC(window_dc);
  if (bitmap_ == nullptr || memory_dc_ == nullptr || bits == nullptr) {
    const std::string reason = LastErrorText();
    if (memory_dc_ != nullptr) DeleteDC(memory_dc_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    throw WindowUnavailable("cannot draw in the window (" + reason + ")");
  }
  replaced_ = SelectObject(memory_dc_, bitmap_);
  pixels_ = static_cast<std::uint8_t*>(bits);
}

Win32Framebuffer::~Win32Framebuffer() {
  SelectObject(memory_dc_, replaced_);
  DeleteDC(memory_dc_);
  DeleteObject(bitmap_);
}

void Win32Framebuffer::Put(HDC window_dc, int x, int y, int width, int height) const {
  BitBlt(window_dc, x, y, width, height, memory_dc_, x, y, SRCCOPY);
  // GDI may hold the copy back in its batch: it must be done before the
  // next picture is drawn into the same pixels.
  GdiFlush();
}

}  // namespace velmo
