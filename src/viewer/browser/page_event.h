#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// What the page's script reports, before it means anything to playback.
// The script writes it into the module's memory field by field, so the
// layout is fixed: see the offsets checked below and viewer/browser/page/velmo.js.
enum class PageEventKind : std::int32_t {
  None = 0,
  Text = 1,          // typed characters, UTF-8 in `text`
  Escape = 2,        // the Escape key
  Move = 3,          // pointer at a canvas pixel
  Press = 4,         // primary button (or a finger) down
  Release = 5,       // primary button up, or a tap lifted
  DragRelease = 6,   // a finger lifted after dragging: a move, never a click
};

struct PageEvent {
  PageEventKind kind = PageEventKind::None;
  std::int32_t x = 0;        // canvas pixel (CSS pixels), from its top-left corner
  std::int32_t y = 0;
  std::int32_t length = 0;   // bytes used in `text`
  double time_ms = 0;        // when it happened, on the page's clock
  char text[16] = {};
};

static_assert(offsetof(PageEvent, x) == 4 && offsetof(PageEvent, length) == 12);
static_assert(offsetof(PageEvent, time_ms) == 16 && offsetof(PageEvent, text) == 24);
static_assert(sizeof(PageEvent) == 40);

}  // namespace velmo
