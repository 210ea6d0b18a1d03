#pragma once

// Reading the program's window back from a compositor's output at any
// scale, whole or fractional, and judging it sharp: every device pixel of
// the picture exactly the frame's pixel it shows, nothing mixed on the way.

#include <chrono>
#include <optional>
#include <utility>

#include "window_rules/fractional_scale.h"
#include "velmo_session.h"

namespace velmo::testing {

// Reads `window` into `shot`; true when it shows what the read before did.
// A compositor puts a new picture on its output in pieces: only one that
// stayed between two reads is whole.
bool ReadSteady(XClient& x, XWindowId window, testkit::Picture& shot);

// Where the window's top-left corner lies in `shot` of an output at the
// scale of `grid`: the sunken edge's outer line (grey 160) and inner line
// (105) as wide as the device pixels they fall on, the outer top line
// ending where the right edge (255) begins.
std::optional<std::pair<int, int>> WindowCorner(const testkit::Picture& shot, const NearestGrid& grid);

// What one read of the window at a scale showed.
struct SharpReading {
  std::optional<int> frame;  // the frame shown whole; nothing if none was
  int soft = 0;              // device pixels unlike the picture pixel they show
  int changed = 0;           // picture pixels unlike the frame's own
  int device_pixels = 0;     // of the picture, on the output
};

// Reads `output` until the window shows a whole frame at the scale of
// `grid` (or `give_up` passes), and judges it.
SharpReading ReadSharpPicture(XClient& x, XWindowId output, const NearestGrid& grid,
                              std::chrono::steady_clock::time_point give_up);

}  // namespace velmo::testing
