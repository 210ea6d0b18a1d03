#include "viewer/browser/page_input.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "playback/keyboard_commands.h"
#include "frontend/picture_scale.h"
#include "frontend/utf8.h"

namespace velmo {
namespace {

bool OnPicture(int x, int y) { return x >= 0 && y >= 0 && x < ClientWidth && y < ClientHeight; }

}  // namespace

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
    case PageEventKind::Move: {
      // The page may report the same pixel twice (finer pointer positions,
      // a pointer leaving and coming back): that is no move, and in scrub
      // mode it must not step.
      const std::pair<int, int> position{event.x, event.y};
      if (last_pointer_ == position) break;
      last_pointer_ = position;
      const PicturePoint at = ToPictureUnits(event.x, event.y);
      queue.push_back(PointerMove{at.X, at.Y});
      break;
    }
    case PageEventKind::Press: {
      const bool follows = last_press_ && event.time_ms - last_press_->time_ms <= DoubleClickMs &&
                           std::abs(event.x - last_press_->x) <= DoubleClickRadius &&
                           std::abs(event.y - last_press_->y) <= DoubleClickRadius;
      last_press_ = PressAt{event.x, event.y, event.time_ms, follows ? last_press_->count + 1 : 1};
      // The second press of a pair ends the program; its first press and
      // release have made a click already.
      if (last_press_->count % 2 == 0) queue.push_back(DoubleClick{});
      break;
    }
    case PageEventKind::Release:
      // Released off the picture (the pointer is captured while pressed) is no click.
      if (last_press_ && last_press_->count % 2 == 1 && OnPicture(event.x, event.y)) queue.push_back(Click{});
      break;
    case PageEventKind::DragRelease:
    case PageEventKind::None:
      break;
  }
}

}  // namespace velmo
