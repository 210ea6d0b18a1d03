#include "viewer/common/deadline_wait.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "process/process.h"

// Windows 10 1803 on; older headers may not name it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace velmo {
namespace {

[[noreturn]] void EndForNoTimer(const char* call) {
  const DWORD error = GetLastError();
  EndProgramSaying(std::string("cannot time the window's waits (") + call + ": Windows error " +
                       std::to_string(error) + ")",
                   1);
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

// High resolution where the system has it (Windows 10 1803 on); else a
// plain one, with the system's timer at a millisecond while the program runs.
struct DeadlineWait::Timer {
  HANDLE handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  bool fine_period = false;  // timeBeginPeriod(1) in force

  Timer() {
    if (handle == nullptr) UsePlain();
  }
  ~Timer() {
    CloseHandle(handle);
    if (fine_period) timeEndPeriod(1);
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void UsePlain() {
    if (handle != nullptr) CloseHandle(handle);
    handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (handle == nullptr) EndForNoTimer("CreateWaitableTimerExW");
    if (!fine_period) fine_period = timeBeginPeriod(1) == TIMERR_NOERROR;
  }

  // Sets the timer to go off at `until`. The steady clock counts from no
  // point Windows' timers know: the time left is added to the system's time.
  void SetAt(std::chrono::steady_clock::time_point until) {
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;  // 100 ns
    const auto left = std::chrono::ceil<Ticks>(until - std::chrono::steady_clock::now());
    LARGE_INTEGER due;
    due.QuadPart = SystemTimeNow() + std::max<long long>(left.count(), 0);
    if (SetWaitableTimer(handle, &due, 0, nullptr, nullptr, FALSE)) return;
    // A high-resolution timer that takes no absolute time: a plain one then.
    UsePlain();
    if (!SetWaitableTimer(handle, &due, 0, nullptr, nullptr, FALSE)) EndForNoTimer("SetWaitableTimer");
  }
};

DeadlineWait::DeadlineWait() : timer_(std::make_unique<Timer>()) {}

DeadlineWait::~DeadlineWait() = default;

bool DeadlineWait::WaitForMessages(WaitLimit until) {
  DWORD result = 0;
  // Messages a peek has seen but left end the wait at once too (MWMO_INPUTAVAILABLE).
  if (!until) {
    result = MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return result == WAIT_OBJECT_0;
  }
  if (*until <= std::chrono::steady_clock::now()) {
    // Passed already: only what is there now.
    result = MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return result == WAIT_OBJECT_0;
  }
  timer_->SetAt(*until);
  result = MsgWaitForMultipleObjectsEx(1, &timer_->handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return result == WAIT_OBJECT_0 + 1;
}

}  // namespace velmo
