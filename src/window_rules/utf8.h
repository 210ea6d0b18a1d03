#pragma once

#include <string>
#include <string_view>

namespace velmo {

// UTF-8 text (as typed text arrives) to UTF-16 code units (as the key-press
// handler takes characters). Malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace velmo
