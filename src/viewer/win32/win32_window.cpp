#include "viewer/win32/win32_window.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "window_rules/desktop_scale.h"
#include "window_rules/input_queue.h"
#include "window_rules/picture_scale.h"
#include "window_rules/pixel_blocks.h"
#include "window_rules/sunken_edge.h"
#include "window_rules/window_caption.h"
#include "pictures/page_arena.h"
#include "viewer/win32/win32_display.h"
#include "viewer/win32/win32_framebuffer.h"

// Windows 10 1803 on; older headers may not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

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

void FillGrey(std::uint8_t* pixels, int pitch, int x, int y, int width, int height, std::uint8_t grey) {
  for (int row = y; row < y + height; ++row) {
    std::uint8_t* pixel = pixels + static_cast<std::ptrdiff_t>(row) * pitch + x * 4;
    for (int column = 0; column < width; ++column, pixel += 4) {
      pixel[0] = pixel[1] = pixel[2] = grey;
      pixel[3] = 0;
    }
  }
}

// The edge's lines in a client area of `width` x `height` pixels, cut where
// they run beside or below it (the drawing area's lower edge lies below).
void DrawSunkenEdge(std::uint8_t* pixels, int pitch, int scale, int width, int height) {
  for (const EdgeLine& line : SunkenEdge) {
    const int x = line.X1 * scale, y = line.Y1 * scale;
    const int w = std::min((line.X2 - line.X1 + 1) * scale, width - x);
    const int h = std::min((line.Y2 - line.Y1 + 1) * scale, height - y);
    if (w > 0 && h > 0) FillGrey(pixels, pitch, x, y, w, h, static_cast<std::uint8_t>(line.Grey));
  }
}

// The system's time now, in the units of a waitable timer's absolute due
// time (100 ns since 1601): precise where the system has it (Windows 8 on).
long long SystemTimeNow() {
  using Precise = void(WINAPI*)(LPFILETIME);
  static const auto precise = [] {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 != nullptr ? reinterpret_cast<Precise>(reinterpret_cast<void*>(
                                     GetProcAddress(kernel32, "GetSystemTimePreciseAsFileTime")))
                               : nullptr;
  }();
  FILETIME now{};
  if (precise != nullptr) {
    precise(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  return static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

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
  // Waits end at a point in time: a timer set to it (an absolute due time),
  // waited for together with the window's messages. High resolution where
  // the system has it (Windows 10 1803 on); else a plain one, with the
  // system's timer at a millisecond while the program runs.
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  bool fine_period = false;  // timeBeginPeriod(1) in force

  Connection() {
    BecomeDpiAware();
    if (timer == nullptr) UsePlainTimer();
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
    if (window_class == 0) throw Win32Unavailable("cannot open the window (" + LastErrorText() + ")");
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
    if (timer != nullptr) CloseHandle(timer);
    if (fine_period) timeEndPeriod(1);
  }

  void UsePlainTimer() {
    if (timer != nullptr) CloseHandle(timer);
    timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (!fine_period) fine_period = timeBeginPeriod(1) == TIMERR_NOERROR;
  }

  // Sets the timer to go off at `until`; false where it cannot be.
  bool SetTimerAt(Clock::time_point until) {
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;  // 100 ns
    const auto left = std::chrono::ceil<Ticks>(until - Clock::now());
    LARGE_INTEGER due;
    due.QuadPart = SystemTimeNow() + std::max<long long>(left.count(), 0);
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) return true;
    // A high-resolution timer that takes no absolute time: a plain one then.
    UsePlainTimer();
    return timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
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
  if (win_->window == nullptr) throw Win32Unavailable("cannot open the window (" + LastErrorText() + ")");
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

void Win32Window::LoadFrame(int slot) {
  // Frame 0 comes from the decoding started with the window; the others are
  // decoded here, one by one, between rounds of messages.
  pictures_.Load(slot);
}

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
    painted_ = false;
  }
  const SIZE size = WindowSizeFor(kStyle, 0, width, height, dpi);
  SetWindowPos(win_->window, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::ShowFrame(int slot) {
  // The same picture again (as in every pause while paused) is no step.
  if (slot != shown_slot_) pictures_.Pace().Stepped(slot);
  Show(slot);
}

void Win32Window::ShowSteps(int slot, std::int64_t steps) {
  pictures_.Pace().Stepped(slot, steps);
  Show(slot);
}

void Win32Window::Show(int slot) {
  // The same picture again is on screen already, or on its way; a repaint
  // still shows it.
  if (slot == shown_slot_) return;
  shown_slot_ = slot;
  unsent_ = true;
  SendDuePicture();
}

void Win32Window::SendDuePicture() {
  // Before the next refresh it waits: the wait for messages sends it then,
  // unless a newer picture has taken its place by that time.
  if (unsent_ && Clock::now() >= beat_.Next()) Paint(false);
}

void Win32Window::ExpectFrame(int slot) { expected_slot_ = slot; }

void Win32Window::PrepareExpectedFrame(Clock::time_point deadline) {
  const int slot = std::exchange(expected_slot_, -1);
  if (slot < 0 || slot == drawn_slot_ || !pictures_.Loaded(slot)) return;
  // A picture due before the next refresh would likely be passed over.
  if (unsent_ || deadline < beat_.Next()) return;
  // The framebuffer is painted whole by the next show first.
  if (!painted_) return;
  Draw(slot);
}

void Win32Window::Draw(int slot) {
  // Unscaled at the drawing area's corner; the store keeps only the part
  // that fits the window, so nothing needs cutting here. Only what differs
  // from the picture in the framebuffer is drawn.
  const PictureArea area = pictures_.Difference(drawn_slot_, slot);
  const int pitch = framebuffer_->Pitch();
  std::uint8_t* corner = framebuffer_->Pixels() + SurfaceBorder * scale_ * pitch + SurfaceBorder * scale_ * 4;
  if (scale_ == 1) {
    pictures_.Convert(slot, area, corner, pitch, PixelOrder::Bgrx);
  } else {
    // Each picture pixel a block: the changed area is turned into pixels
    // once, then copied out as blocks.
    const auto staged = pictures_.Stage(slot, area, PixelOrder::Bgrx, 4);
    CopyAsBlocks(staged.Corner + area.Y * staged.Pitch + area.X * 4, staged.Pitch,
                 corner + area.Y * scale_ * pitch + area.X * scale_ * 4, pitch, area.Width, area.Height, 4, scale_);
  }
  drawn_slot_ = slot;
}

void Win32Window::Paint(bool whole) {
  // Whatever comes of it, the picture has had its turn.
  unsent_ = false;
  beat_.Sent(Clock::now());
  std::uint8_t* pixels = framebuffer_->Pixels();
  const int pitch = framebuffer_->Pitch();
  if (!painted_) {
    // The framebuffer is blank and not yet in memory: bring in all its pages
    // with one call rather than one fault per page while it is drawn.
    PrefaultForWriting(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(framebuffer_->Height()));
    painted_ = true;
    drawn_slot_ = -1;
    whole = true;
  }
  const bool has_picture = shown_slot_ >= 0 && pictures_.Loaded(shown_slot_);
  if (whole) {
    // The picture and the edge cover the window between them.
    const bool covered = has_picture && pictures_.Slot(shown_slot_).Width >= VisibleWidth &&
                         pictures_.Slot(shown_slot_).Height >= VisibleHeight;
    if (!covered) FillGrey(pixels, pitch, 0, 0, framebuffer_->Width(), framebuffer_->Height(), 0);
    DrawSunkenEdge(pixels, pitch, scale_, framebuffer_->Width(), framebuffer_->Height());
  }
  // The framebuffer may hold the picture already, made ready in the pause.
  if (has_picture && drawn_slot_ != shown_slot_) Draw(shown_slot_);
  if (whole || !has_picture) {
    framebuffer_->Put(win_->dc, 0, 0, framebuffer_->Width(), framebuffer_->Height());
  } else {
    // Only what differs from the picture on screen goes to the screen.
    const PictureArea area = pictures_.Difference(screen_slot_, shown_slot_);
    if (!area.Empty()) {
      framebuffer_->Put(win_->dc, (SurfaceBorder + area.X) * scale_, (SurfaceBorder + area.Y) * scale_,
                        area.Width * scale_, area.Height * scale_);
    }
  }
  screen_slot_ = has_picture ? shown_slot_ : -1;
  if (has_picture) pictures_.Pace().Sent(shown_slot_);
}

bool Win32Window::Handle(const Win32Message& message) {
  HWND window = win_->window;
  switch (message.Id) {
    case WM_PAINT: {
      PAINTSTRUCT painting;
      BeginPaint(window, &painting);
      // Before the first picture there is nothing to show; it paints the whole window.
      if (shown_slot_ >= 0) Paint(true);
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
      // While the button is held the pointer stays the window's, outside it
      // too: a scrub goes on off the window, and the release is seen.
      SetCapture(window);
      break;
    case WM_LBUTTONUP:
      ReleaseCapture();
      break;
    case WM_CLOSE:
      // The loop ends the program; the window stays until then.
      input_.Append(message, queued_);
      return true;
    default:
      break;
  }
  input_.Append(message, queued_);
  return false;
}

void Win32Window::Pump(Clock::time_point until) {
  if (until > Clock::now()) {
    // Messages that have come end the wait at once, also those a peek has
    // seen but left (MWMO_INPUTAVAILABLE).
    if (win_->SetTimerAt(until)) {
      MsgWaitForMultipleObjectsEx(1, &win_->timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    } else {
      // No timer to be had: the wait's own timeout, to the millisecond after
      // `until` (the caller waits again for what is left).
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::max<long long>(left.count(), 0)), QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
    }
  }
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      input_.Append({WM_QUIT, message.wParam, message.lParam, static_cast<double>(message.time)}, queued_);
      continue;
    }
    // Key presses become the characters they type (WM_CHAR), in the layout in use.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::optional<InputEvent> Win32Window::PollEvent() {
  // At the fastest pace the loop asks after every step, thousands of times a
  // second: the messages are read at most once a millisecond, which no one
  // can tell, instead of a system call or two each time.
  constexpr auto kPumpInterval = std::chrono::milliseconds(1);
  if (queued_.empty() && Clock::now() - last_pump_ >= kPumpInterval) {
    Pump(Clock::time_point{});
    last_pump_ = Clock::now();
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> Win32Window::WaitEvent(Clock::time_point deadline) {
  // The pause has begun: the time to make the next picture is now, not
  // when it is due.
  PrepareExpectedFrame(deadline);
  while (queued_.empty()) {
    SendDuePicture();
    // A picture waiting for the refresh wakes the wait when it comes.
    const auto wake = unsent_ ? std::min(deadline, beat_.Next()) : deadline;
    if (Clock::now() >= wake) {
      if (wake == deadline) break;
      continue;
    }
    Pump(wake);
  }
  return TakeFirst(queued_);
}

std::optional<InputEvent> Win32Window::WaitForScreen(Clock::time_point deadline) {
  // The screen takes a picture a refresh after the last one sent.
  return WaitEvent(std::min(deadline, std::max(Clock::now(), beat_.Next())));
}

ViewerPort::Clock::time_point Win32Window::Now() { return Clock::now(); }

}  // namespace velmo
