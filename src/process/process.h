#pragma once

#include <string_view>

namespace velmo {

// How the program ends and tells why, the same for every front end. One file
// per system, chosen by the build: process_unix.cpp, process_windows.cpp.

// Makes standard output reach the terminal the program was started from,
// if any, for the answers to --help and --version: a Windows program
// without a console of its own attaches to its parent's.
void ReachTerminal();

// Ends the program at once with `status`, output flushed: no teardown of
// the window or its toolkit, which the system drops with the process;
// tearing down costs time and can race a toolkit's own messages to a dying
// window.
[[noreturn]] void EndProgramNow(int status);

// Tells the person who started the program why it could not go on: one
// line, "velmo: " and `line`, on stderr; where no terminal is to be
// expected (Windows), a message box as well.
void ReportError(std::string_view line);

// Says `line` as ReportError does on stderr and ends at once with `status`:
// for a window system's handlers, from which the program must not return
// to a connection that has failed.
[[noreturn]] void EndProgramSaying(std::string_view line, int status);

}  // namespace velmo
