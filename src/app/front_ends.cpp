#include "app/front_ends.h"

#include <algorithm>
#include <string>

namespace velmo {

std::vector<FrontEnd> FrontEndOrder(const char* video_driver, const char* wayland_display, const char* x_display) {
  std::vector<FrontEnd> order;
  const auto add = [&](FrontEnd front_end) {
    const char* display = front_end == FrontEnd::Wayland ? wayland_display : x_display;
    if (display != nullptr && std::find(order.begin(), order.end(), front_end) == order.end()) {
      order.push_back(front_end);
    }
  };
  const std::string chosen = video_driver != nullptr ? video_driver : "";
  for (std::size_t begin = 0; begin <= chosen.size();) {
    const std::size_t end = std::min(chosen.find(',', begin), chosen.size());
    const std::string name = chosen.substr(begin, end - begin);
    if (name == "wayland") add(FrontEnd::Wayland);
    if (name == "x11") add(FrontEnd::X11);
    begin = end + 1;
  }
  if (order.empty()) {
    add(FrontEnd::Wayland);
    add(FrontEnd::X11);
  }
  // Without any display the X window says what is missing.
  if (order.empty()) order.push_back(FrontEnd::X11);
  return order;
}

}  // namespace velmo
