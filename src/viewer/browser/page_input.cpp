#include "viewer/browser/page_input.h"

#include <algorithm>
#include <string_view>

#include "playback/keyboard_commands.h"
#include "window_rules/utf8.h"

namespace velmo {

void PageInput::Append(const PageEvent& event, std::deque<InputEvent>& queue) {
  switch (event.kind) {
    case PageEventKind::Text: {
      const auto length = static_cast<std::size_t>(std::clamp<int>(event.length, 0, sizeof event.text));
      for (char16_t unit : Utf8ToUtf16(std::string_view(event.text, length))) queue.push_back(KeyPress{unit});
      break;
    }
    case PageEventKind::Escape:
      queue.push_back(KeyPress{EscapeCode});
      break;
    case PageEventKind::Move:
      // The page may report the same pixel twice (finer pointer positions,
      // a pointer leaving and coming back): the shared rules take that as no move.
      pointer_.Move(event.x, event.y, queue);
      break;
    case PageEventKind::Press:
      last_clicks_ = clicks_.Press(event.time_ms, event.x, event.y);
      pointer_.LeftButton(true, last_clicks_, event.x, event.y, queue);
      break;
    case PageEventKind::Release:
      // The pointer is captured while pressed: a release may be off the picture.
      pointer_.LeftButton(false, last_clicks_, event.x, event.y, queue);
      break;
    case PageEventKind::DragRelease:
    case PageEventKind::None:
      break;
  }
}

}  // namespace velmo
