// The kit's own cp932 table: what is written, what is refused, what is read.
#include <gtest/gtest.h>

#include <string>

#include "kit/encoding.h"

namespace {

struct EncodeCase {
  const char* utf8;
  const char* cp932;  // nullptr: refused
};

// Look-alikes with a code of their own character are refused, on every platform.
const EncodeCase kEncodeCases[] = {
    {"abc\\~", "abc\\~"},
    {"\xEF\xBD\xB1", "\xB1"},                       // U+FF71 half-width katakana A
    {"\xE3\x81\x82", "\x82\xA0"},                   // U+3042 hiragana A
    {"\xEF\xBD\x9E", "\x81\x60"},                   // U+FF5E full-width tilde
    {"\xEF\xBF\xA5", "\x81\x8F"},                   // U+FFE5 full-width yen
    {"\xEF\xBC\x8D", "\x81\x7C"},                   // U+FF0D full-width hyphen-minus
    {"\xEF\xBF\xA2", "\x81\xCA"},                   // U+FFE2 full-width not sign (not an extension row)
    {"\xE2\x88\xA5", "\x81\x61"},                   // U+2225 parallel to
    {"\xE2\x85\xB0", "\xFA\x40"},                   // U+2170 small roman one: the IBM row, not the NEC-selected one
    {"\xE2\x85\xA0", "\x87\x54"},                   // U+2160 roman one: the NEC row
    {"\xEE\x80\x80", "\xF0\x40"},                   // U+E000 first user-defined character
    {"\xE3\x80\x9C", nullptr},                      // U+301C wave dash
    {"\xC2\xA5", nullptr},                          // U+00A5 yen sign
    {"\xE2\x88\x92", nullptr},                      // U+2212 minus sign
    {"\xC2\xAC", nullptr},                          // U+00AC not sign
    {"\xE2\x80\x96", nullptr},                      // U+2016 double vertical line
    {"\xE2\x80\x94", nullptr},                      // U+2014 em dash
    {"\xF0\x9F\x98\x80", nullptr},                  // U+1F600, outside cp932
    {"\xC0\xAF", nullptr},                          // overlong
    {"\xED\xA0\x80", nullptr},                      // surrogate
    {"\xE3\x81", nullptr},                          // cut short
};

TEST(Cp932, WritesOnlyCharactersThatReadBackAlike) {
  for (const EncodeCase& c : kEncodeCases) {
    std::string bytes = "untouched";
    const bool written = utf8ToCp932(c.utf8, bytes);
    if (c.cp932 == nullptr) {
      EXPECT_FALSE(written) << c.utf8;
      EXPECT_EQ(bytes, "untouched") << c.utf8;
    } else {
      ASSERT_TRUE(written) << c.utf8;
      EXPECT_EQ(bytes, c.cp932) << c.utf8;
      EXPECT_EQ(cp932ToUtf8(bytes), c.utf8);
    }
  }
}

struct DecodeCase {
  const char* cp932;
  const char* utf8;
};

const DecodeCase kDecodeCases[] = {
    {"\x5C\x7E", "\\~"},
    {"\x81\x60", "\xEF\xBD\x9E"},              // U+FF5E, never U+301C
    {"\xED\x40", "\xE7\xBA\x8A"},              // NEC-selected row: read, though U+7E8A is written as 0xFA5C
    {"\x80\xA0\xFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // unused single bytes
    {"\x81\x20x", "\xEF\xBF\xBD" "x"},         // a lead byte with no trail: one U+FFFD for both bytes
    {"a\x82", "a\xEF\xBF\xBD"},                // cut short
};

TEST(Cp932, ReadsEveryByteAndMarksWhatIsNoCharacter) {
  for (const DecodeCase& c : kDecodeCases) EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8) << c.cp932;
}

TEST(Cp932, CodePointsOfSingleAndDoubleByteCodes) {
  EXPECT_EQ(cp932ToCodePoint(0x41), 0x41u);
  EXPECT_EQ(cp932ToCodePoint(0xDF), 0xFF9Fu);
  EXPECT_EQ(cp932ToCodePoint(0x82A0), 0x3042u);
  EXPECT_EQ(cp932ToCodePoint(0x81), 0u);    // a lead byte alone
  EXPECT_EQ(cp932ToCodePoint(0x817F), 0u);  // no such trail
}

}  // namespace
