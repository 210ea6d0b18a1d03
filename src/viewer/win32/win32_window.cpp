#include "viewer/win32/win32_window.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "window_rules/desktop_scale.h"
#include "window_rules/picture_scale.h"
#include "window_rules/window_caption.h"
#include "viewer/win32/win32_display.h"
#include "viewer/win32/win32_framebuffer.h"

namespace velmo {

// The translation of the messages names them by number, without windows.h.
static_assert(win32_message::Close == WM_CLOSE && win32_message::Quit == WM_QUIT);
static_assert(win32_message::KeyDown == WM_KEYDOWN && win32_message::Char == WM_CHAR);
static_assert(win32_message::MouseMove == WM_MOUSEMOVE && win32_message::MouseLeave == WM_MOUSELEAVE);
static_assert(win32_message::LeftDown == WM_LBUTTONDOWN && win32_message::LeftUp == WM_LBUTTONUP);
static_assert(win32_message::RightDown == WM_RBUTTONDOWN && win32_message::RightUp == WM_RBUTTONUP);
static_assert(win32_message::MiddleDown == WM_MBUTTONDOWN && win32_message::MiddleUp == WM_MBUTTONUP);
static_assert(win32_message::EscapeKey == VK_ESCAPE);

namespace {

// A plain top-level window of a fixed size: a title bar with the system
// menu and the minimize button, no sizing border.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The icon's resource in the executable (assets/desktop/windows/velmo.rc.in).
constexpr int kIconResource = 1;

}  // namespace

struct Win32Window::Connection {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::wstring class_name = Widened(VELMO_APP_ID);
  ATOM window_class = 0;
  HWND window = nullptr;
  HDC dc = nullptr;             // the window's own (CS_OWNDC), kept for its life
  HMONITOR monitor = nullptr;   // the one whose refresh rate was read last
  HICON icons[2] = {nullptr, nullptr};  // big, small
  bool tracking_leave = false;  // Windows tells when the pointer leaves

  Connection() {
    BecomeDpiAware();
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    // Its own drawing context, kept: no GetDC for every picture.
    kind.style = CS_OWNDC;
    kind.lpfnWndProc = Procedure;
    kind.hInstance = instance;
    kind.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    kind.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // No background: every part uncovered is painted at once, with the picture.
    kind.hbrBackground = nullptr;
    kind.lpszClassName = class_name.c_str();
    window_class = RegisterClassExW(&kind);
    if (window_class == 0) throw WindowUnavailable("cannot open the window (" + LastErrorText() + ")");
  }

  ~Connection() {
    if (window != nullptr) {
      // Its last messages reach no one.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      DestroyWindow(window);
    }
    for (HICON icon : icons) {
      if (icon != nullptr) DestroyIcon(icon);
    }
    UnregisterClassW(class_name.c_str(), instance);
  }

  // The window's icon in the sizes Windows shows it at `dpi`.
  void SetIcons(unsigned dpi) {
    const int sizes[2] = {MetricForDpi(SM_CXICON, dpi), MetricForDpi(SM_CXSMICON, dpi)};
    const WPARAM kinds[2] = {ICON_BIG, ICON_SMALL};
    for (int i = 0; i < 2; ++i) {
      const auto icon = static_cast<HICON>(
          LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, sizes[i], sizes[i], LR_DEFAULTCOLOR));
      if (icon == nullptr) continue;
      SendMessageW(window, WM_SETICON, kinds[i], reinterpret_cast<LPARAM>(icon));
      if (icons[i] != nullptr) DestroyIcon(icons[i]);
      icons[i] = icon;
    }
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wparam, LPARAM lparam);
};

LRESULT CALLBACK Win32Window::Connection::Procedure(HWND window, UINT id, WPARAM wparam, LPARAM lparam) {
  if (id == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  if (id == WM_ERASEBKGND) return 1;  // nothing to erase: the picture covers it
  auto* owner = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Until CreateWindowExW has returned, Windows serves the window alone.
  if (owner != nullptr && owner->win_->window == window &&
      owner->Handle({id, wparam, lparam, static_cast<double>(static_cast<DWORD>(GetMessageTime()))})) {
    return 0;
  }
  return DefWindowProcW(window, id, wparam, lparam);
}

Win32Window::Win32Window() : win_(std::make_unique<Connection>()) {
  // Centred in the part of the monitor holding the pointer that the task
  // bar leaves free, and on a screen too small for it at that part's
  // top-left corner, so that the title bar and the corner of the picture
  // (the fastest pace) are on screen; the part that does not fit goes off
  // right and below. It opens hidden at that corner first: the monitor's
  // density there says the scale, and with it the size.
  const ScreenArea usable = UsableAreaUnderPointer();
  const std::wstring caption = Widened(WindowCaption);
  win_->window = CreateWindowExW(0, win_->class_name.c_str(), caption.c_str(), kStyle, usable.X, usable.Y,
                                 ClientWidth, ClientHeight, nullptr, nullptr, win_->instance, this);
  if (win_->window == nullptr) throw WindowUnavailable("cannot open the window (" + LastErrorText() + ")");
  win_->dc = GetDC(win_->window);
  // On a monitor that asks for it (a high-density screen) the window opens
  // that many times as large, each picture pixel an exact block of pixels.
  const unsigned dpi = WindowDpi(win_->window);
  const int scale = IntegerScaleForDpi(dpi);
  const SIZE size = WindowSizeFor(kStyle, 0, ClientWidth * scale, ClientHeight * scale, dpi);
  const int left = usable.X + std::max(0, (usable.Width - static_cast<int>(size.cx)) / 2);
  const int top = usable.Y + std::max(0, (usable.Height - static_cast<int>(size.cy)) / 2);
  Resize(scale, dpi, left, top);
  win_->SetIcons(dpi);
  ShowWindow(win_->window, SW_SHOWNORMAL);
  ReadRefreshRate();
  // Brought forward with the keyboard, as a program the user has just started.
  SetForegroundWindow(win_->window);
}

Win32Window::~Win32Window() { framebuffer_.reset(); }

void Win32Window::ReadRefreshRate() {
  win_->monitor = WindowMonitor(win_->window);
  beat_.SetRate(RefreshRateHz(win_->window));
}

void Win32Window::Resize(int scale, unsigned dpi, int left, int top) {
  scale_ = scale;
  input_.SetScale(scale_);
  const int width = ClientWidth * scale_, height = ClientHeight * scale_;
  if (!framebuffer_ || framebuffer_->Width() != width) {
    // A new framebuffer is blank: the next show paints it whole.
    framebuffer_.reset();
    framebuffer_ = std::make_unique<Win32Framebuffer>(win_->dc, width, height);
    painter_.Blank();
  }
  const SIZE size = WindowSizeFor(kStyle, 0, width, height, dpi);
  SetWindowPos(win_->window, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32Window::Present() {
  Paint(false);
  return true;
}

void Win32Window::DrawAhead(int slot) { painter_.DrawAhead(Pictures(), slot, Frame()); }

FramebufferPixels Win32Window::Frame() const {
  return {framebuffer_->Pixels(), framebuffer_->Pitch(), framebuffer_->Width(), framebuffer_->Height(), scale_};
}

void Win32Window::Paint(bool whole) {
  // Whatever comes of it, the picture has had its turn.
  Sent();
  beat_.Sent(Clock::now());
  if (const auto area = painter_.Paint(Pictures(), ShownSlot(), whole, Frame())) {
    framebuffer_->Put(win_->dc, area->X, area->Y, area->Width, area->Height);
  }
  if (painter_.ScreenSlot() >= 0) Pictures().Pace().Sent(painter_.ScreenSlot());
}

bool Win32Window::Handle(const Win32Message& message) {
  HWND window = win_->window;
  switch (message.Id) {
    case WM_PAINT: {
      PAINTSTRUCT painting;
      BeginPaint(window, &painting);
      // Before the first picture there is nothing to show; it paints the whole window.
      if (ShownSlot() >= 0) Paint(true);
      EndPaint(window, &painting);
      return true;
    }
    case WM_WINDOWPOSCHANGED:
      // Moved to another screen, the window takes that screen's refresh.
      if (framebuffer_ && WindowMonitor(window) != win_->monitor) ReadRefreshRate();
      break;
    case WM_DISPLAYCHANGE:
      if (framebuffer_) ReadRefreshRate();
      break;
    case WM_DPICHANGED: {
      // Moved to a monitor of another density (or its density changed): the
      // window takes that monitor's whole scale, its frame at the new
      // density, where Windows suggests.
      const unsigned dpi = LOWORD(message.WParam);
      const auto* suggested = reinterpret_cast<const RECT*>(message.LParam);
      Resize(IntegerScaleForDpi(dpi), dpi, suggested->left, suggested->top);
      win_->SetIcons(dpi);
      InvalidateRect(window, nullptr, FALSE);
      return true;
    }
    case WM_MOUSEMOVE:
      // Windows tells of the pointer leaving only when asked, each time anew.
      if (!win_->tracking_leave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        win_->tracking_leave = TrackMouseEvent(&track) != FALSE;
      }
      break;
    case WM_MOUSELEAVE:
      win_->tracking_leave = false;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // While a button is held the pointer stays the window's, outside it
      // too, as X and Wayland keep it: a scrub goes on off the window, and
      // the release is seen.
      SetCapture(window);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Let go once the last button held is up (the message's buttons are
      // those still down).
      if ((message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) ReleaseCapture();
      break;
    case WM_CLOSE:
      // The loop ends the program; the window stays until then.
      input_.Append(message, Queue());
      return true;
    default:
      break;
  }
  input_.Append(message, Queue());
  return false;
}

void Win32Window::Pump(WaitLimit until) {
  if (!until || *until > Clock::now()) wait_.WaitForMessages(until);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      input_.Append({WM_QUIT, message.wParam, message.lParam, static_cast<double>(message.time)}, Queue());
      continue;
    }
    // Key presses become the characters they type (WM_CHAR), in the layout in use.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace velmo
