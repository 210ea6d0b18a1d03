#include "viewer/win32/win32_display.h"

#include <algorithm>
#include <string>

#include "window_rules/desktop_scale.h"

namespace velmo {
namespace {

// A function of user32.dll the system may not have; null then.
template <typename Function>
Function User32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                           : nullptr;
}

}  // namespace

void BecomeDpiAware() {
  // A manifest that says so already makes these fail, harmlessly.
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (const auto set_context = User32Function<SetContext>("SetProcessDpiAwarenessContext")) {
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
        set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) {
      return;
    }
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // set before, by the manifest
  }
  // Windows Vista to 8: system DPI aware, the most they offer without shcore.dll.
  using SetAware = BOOL(WINAPI*)();
  if (const auto set_aware = User32Function<SetAware>("SetProcessDPIAware")) set_aware();
}

ScreenArea UsableAreaUnderPointer() {
  POINT pointer{};
  GetCursorPos(&pointer);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const RECT& work = info.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

unsigned WindowDpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  if (const auto get_dpi = User32Function<GetDpi>("GetDpiForWindow")) {
    if (const UINT dpi = get_dpi(window); dpi > 0) return dpi;
  }
  // Older systems have one density for every monitor.
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

int DesktopScale(HWND window) { return IntegerScaleForDpi(WindowDpi(window)); }

SIZE WindowSizeFor(DWORD style, DWORD ex_style, int width, int height, unsigned dpi) {
  RECT rect{0, 0, width, height};
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  const auto adjust = User32Function<Adjust>("AdjustWindowRectExForDpi");
  if (adjust == nullptr || !adjust(&rect, style, FALSE, ex_style, dpi)) AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

int MetricForDpi(int index, unsigned dpi) {
  using Metric = int(WINAPI*)(int, UINT);
  if (const auto metric = User32Function<Metric>("GetSystemMetricsForDpi")) return metric(index, dpi);
  return GetSystemMetrics(index);
}

HMONITOR WindowMonitor(HWND window) { return MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST); }

double RefreshRateHz(HWND window) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(WindowMonitor(window), &info)) return 0;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  // 0 and 1 stand for the hardware's default rate, which it does not name.
  return mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
}

std::wstring Widened(const char* text) {
  std::wstring wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
  return wide;
}

std::string LastErrorText() { return "Windows error " + std::to_string(GetLastError()); }

}  // namespace velmo
