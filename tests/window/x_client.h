#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo::testing {

// Pixels read back from the screen: B, G, R, X bytes per pixel, row by row.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct WindowGeometry {
  int x = 0;  // position of the client area on the screen
  int y = 0;
  int width = 0;
  int height = 0;
};

// A test's own connection to the X server: finds the viewer's window, reads
// it back, and sends input through the XTest extension as a person would.
// Should the server go away, its calls do nothing rather than end the test.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // The mapped top-level window of process `pid`, once it appears.
  std::optional<unsigned long> WaitForWindowOf(int pid, std::chrono::milliseconds timeout);

  std::string Caption(unsigned long window);
  WindowGeometry Geometry(unsigned long window);

  // The window's client area as shown on the screen; nothing if it is gone.
  std::optional<Screenshot> Grab(unsigned long window);

  void Focus(unsigned long window);

  // Types one character as the key (with Shift if the layout needs it) that makes it.
  void Type(char character);
  // Presses and releases a key given by its X keysym name ("Escape", "KP_Add"),
  // with Shift if the keysym is on the key's second level ("KP_Decimal").
  void PressKey(const std::string& keysym_name);

  // Pointer moves and buttons, in client-area pixels of `window`.
  void MovePointer(unsigned long window, int x, int y);
  // The same for bursts: the window's place is given and nothing is flushed.
  void QueuePointerMove(const WindowGeometry& window, int x, int y);
  void Button(int button, bool pressed);
  void Click(int button = 1);
  // Two clicks in quick succession at the same spot.
  void DoubleClick(int button = 1);

  // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
  void RequestClose(unsigned long window);

  // Maps a plain white window of this client over `window`, as another
  // program's window covers it, and returns it.
  unsigned long Cover(unsigned long window);
  // Takes a cover away again, exposing what lay beneath.
  void Uncover(unsigned long cover);

  // Hides and shows `window` as minimising and restoring it does.
  void Unmap(unsigned long window);
  void Map(unsigned long window);

  void Flush();

 private:
  void* display_;  // Display*
};

}  // namespace velmo::testing
