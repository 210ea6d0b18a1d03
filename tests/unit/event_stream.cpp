#include "event_stream.h"

#include <bit>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "window_rules/picture_scale.h"
#include "window_rules/utf8.h"

namespace velmo::testing {
namespace {

constexpr char16_t kEscape = 27;
constexpr std::u16string_view kSteeringKeys = u"+-*/,. ";
// Characters close to the steering keys or easy to mistake for them: other
// cases, digits, controls, the full-width and mathematical forms, the
// replacement character, lone surrogates, the ends of the range.
constexpr std::u16string_view kNearMisses =
    u"=_aZ09\r\n\t\b\x7F\u00AD\uFF0B\uFF0D\uFF0A\uFF0F\uFF0C\uFF0E\u2212\u00D7\u00F7\u3000\uFFFD"
    u"\xD800\xDBFF\xDC00\xDFFF\uFFFF";

float Special(std::uint32_t which) {
  constexpr float kSpecials[] = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 14.882802f,
                                 29.84375f};
  return kSpecials[which % std::size(kSpecials)];
}

}  // namespace

std::uint32_t ByteChoices::Below(std::uint32_t n) {
  std::uint32_t value = Byte();
  if (n > 0x100) value = (value << 8) | Byte();
  if (n > 0x10000) value = (value << 16) | (std::uint32_t{Byte()} << 8) | Byte();
  return value % n;
}

std::uint32_t ByteChoices::Bits() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
  return value;
}

char16_t EventStream::AnyCharacter() {
  char16_t character = 0;
  switch (choices_.Below(4)) {
    case 0:
    case 1:
      character = kSteeringKeys[choices_.Below(static_cast<std::uint32_t>(kSteeringKeys.size()))];
      break;
    case 2:
      character = kNearMisses[choices_.Below(static_cast<std::uint32_t>(kNearMisses.size()))];
      break;
    default:
      character = static_cast<char16_t>(choices_.Bits());
      break;
  }
  return character == kEscape && !endings_ ? character + 1 : character;
}

float EventStream::AnyCoordinate(bool across) {
  const float extent = across ? 14.882802f : 29.84375f;
  switch (choices_.Below(8)) {
    case 0:
    case 1:
    case 2:  // on the picture
      return extent * static_cast<float>(choices_.Below(0x10000)) / 65535.0f;
    case 3:  // around its edges, off it while a button is held
      return extent * (static_cast<float>(choices_.Below(0x10000)) / 16384.0f - 1.5f);
    case 4:  // far off
      return static_cast<float>(static_cast<int>(choices_.Bits()));
    case 5:
      return Special(choices_.Below(64));
    default:  // any bit pattern at all
      return std::bit_cast<float>(choices_.Bits());
  }
}

int EventStream::AnyPixel() {
  constexpr int kEnds[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1, -1, 0,
                           std::numeric_limits<int>::max()};
  const auto any = static_cast<int>(choices_.Bits());
  switch (choices_.Below(4)) {
    case 0:
      return kEnds[choices_.Below(std::size(kEnds))];
    case 1:
      return any;
    default:  // on and around the window
      return any % 4000;
  }
}

InputEvent EventStream::Ending() {
  switch (choices_.Below(3)) {
    case 0:
      return KeyPress{kEscape};
    case 1:
      return DoubleClick{};
    default:
      return CloseRequest{};
  }
}

InputEvent EventStream::Next() {
  if (!typed_.empty()) {
    InputEvent next = typed_.front();
    typed_.pop_front();
    return next;
  }
  if (endings_ && choices_.Below(1024) == 0) return Ending();
  const std::uint32_t kind = choices_.Below(16);
  if (kind < 6) return KeyPress{AnyCharacter()};
  if (kind == 6) {
    // Text typed at once, as an input method delivers it; stray bytes too.
    std::string text;
    for (std::uint32_t n = 1 + choices_.Below(8); n > 0; --n) {
      const auto byte = static_cast<char>(choices_.Below(4) == 0 ? u'+' : choices_.Below(256));
      text.push_back(byte == '\x1B' && !endings_ ? '\x1C' : byte);
    }
    for (char16_t unit : Utf8ToUtf16(text)) typed_.push_back(KeyPress{unit});
    return Next();
  }
  if (kind < 13) {
    if (choices_.Below(4) == 0) {
      // From a pixel position anywhere, as the window reports it.
      const int x = AnyPixel();
      const PicturePoint at = ToPictureUnits(x, AnyPixel());
      return PointerMove{at.X, at.Y};
    }
    const float x = AnyCoordinate(true);
    return PointerMove{x, AnyCoordinate(false)};
  }
  return Click{};
}

}  // namespace velmo::testing
