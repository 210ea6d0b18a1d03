#pragma once

#include <optional>

#include "kit/x/x_connection.h"

namespace velmo::testkit {

// Where the program's client area lies in a picture of a larger screen (a
// Wayland compositor's output, where it has no X window of its own): found
// by the sunken edge around its picture, whose outer lines are checked along
// the top and both sides. The right edge's place holds the exact width.
std::optional<Rect> FindClientArea(const Picture& shot);

}  // namespace velmo::testkit
