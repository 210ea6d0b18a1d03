#include "window_rules/utf8.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(Utf8ToUtf16, TypedTextBecomesCharacterCodes) {
  EXPECT_EQ(Utf8ToUtf16("+*"), u"+*");
  EXPECT_EQ(Utf8ToUtf16("\xC3\xA9"), u"\u00E9");               // é, two bytes
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82\xAC"), u"\u20AC");           // €, three bytes
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");  // outside the BMP: a surrogate pair
}

TEST(Utf8ToUtf16, MalformedBytesNeverBecomeCommandCharacters) {
  // An overlong encoding of '+' (0x2B) must not sneak a command through.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAB"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");  // cut short
  EXPECT_EQ(Utf8ToUtf16("\xFF+"), u"\uFFFD+");    // resynchronises on the next character
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // an encoded surrogate
}

}  // namespace
}  // namespace velmo
