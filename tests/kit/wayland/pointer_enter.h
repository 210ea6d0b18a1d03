#pragma once

#include <string>

#include "kit/x/x_connection.h"

namespace velmo::testkit {

// A nested compositor's X11 backend follows the X pointer only once it has
// had an Enter on its output window (weston's, seen; mutter's alike): one
// that maps its window under the pointer may never get it. So the pointer
// goes off the output window and in again, to a spot near its top-left
// corner. With `check_cursor`, the compositor's cursor (which weston draws
// into its output) must then show there, in as many tries as it takes;
// throws std::runtime_error if it never does.
void EnterOutputWindow(const std::string& display, XWindowId output_window, bool check_cursor);

}  // namespace velmo::testkit
