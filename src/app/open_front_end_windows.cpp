#include "app/open_front_end.h"
#include "viewer/win32/win32_window.h"

namespace velmo {

// Windows has one window, its own, whatever the front end asked for.
std::unique_ptr<ViewerPort> OpenFrontEnd(FrontEnd) { return std::make_unique<Win32Window>(); }

}  // namespace velmo
