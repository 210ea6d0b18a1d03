#pragma once

#include <cstdio>
#include <string>
#include <variant>

#include "playback/input_event.h"

namespace velmo::testing {

// An input event as a short line ("key 43", "move 7.309 3.828", "click"),
// so that a test compares whole sequences and a failure shows the events.
inline std::string InputText(const InputEvent& event) {
  if (const auto* key = std::get_if<KeyPress>(&event)) return "key " + std::to_string(int(key->Code));
  if (const auto* move = std::get_if<PointerMove>(&event)) {
    char text[64];
    std::snprintf(text, sizeof text, "move %.3f %.3f", double(move->X), double(move->Y));
    return text;
  }
  if (std::holds_alternative<Click>(event)) return "click";
  if (std::holds_alternative<DoubleClick>(event)) return "double-click";
  return "close";
}

}  // namespace velmo::testing
