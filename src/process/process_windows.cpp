#include "process/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmo {
namespace {

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

void ReachTerminal() {
  // Output redirected to a file or a pipe has its handle already.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) std::freopen("CONOUT$", "w", stdout);
}

void EndProgramNow(int status) {
  std::fflush(nullptr);
  // Not ExitProcess (which _Exit calls): that first has each DLL tear down,
  // and the window system destroy each window one by one. The system takes
  // back the window with the process.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);  // not reached
}

void ReportError(std::string_view line) {
  // A program started from Explorer has no console; stderr still serves a
  // terminal or a script that started it.
  std::fprintf(stderr, "velmo: %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
  MessageBoxW(nullptr, Wide(std::string(line)).c_str(), L"Velmo", MB_OK | MB_ICONERROR);
}

void EndProgramSaying(std::string_view line, int status) {
  ReportError(line);
  EndProgramNow(status);
}

}  // namespace velmo
