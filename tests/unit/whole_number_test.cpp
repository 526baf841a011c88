// The one reading of whole numbers that options and replay arguments share.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "kit/whole_number.h"

namespace {

// One row of the table. For a refused text, value is filler: the loop compares the result with its
// own starting number instead.
struct Case {
  const char* text;
  long long low;
  long long high;
  bool taken;
  long long value;  // when taken
};

TEST(WholeNumber, TakesPlainDigitsInRangeAndASignOnlyWhereNegativesAre) {
  // The limits come in pairs, the last number that fits and the next one past it, for int and for
  // long long. The long run of zeros before 42 shows that a refusal goes by the number's size and
  // not by its count of digits.
  const Case cases[] = {
      {"0", 0, 10, true, 0},
      {"16", 1, 16, true, 16},
      {"17", 1, 16, false, 0},
      {"0", 1, 16, false, 0},
      {"007", 0, 10, true, 7},
      {"-5", INT_MIN, INT_MAX, true, -5},
      {"-0", -1, 1, true, 0},
      {"-1", 0, 10, false, 0},   // no sign where the range has no negatives
      {"-0", 0, 10, false, 0},
      {"+5", 0, 10, false, 0},
      {" 5", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {"\t5", 0, 10, false, 0},
      {"", 0, 10, false, 0},
      {"-", -10, 10, false, 0},
      {"--5", -10, 10, false, 0},
      {"2x", 0, 10, false, 0},
      {"x", 0, 10, false, 0},
      {"0x10", 0, 100, false, 0},
      {"1e3", 0, 10000, false, 0},
      {"2147483647", INT_MIN, INT_MAX, true, INT_MAX},
      {"2147483648", INT_MIN, INT_MAX, false, 0},
      {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
      {"-2147483649", INT_MIN, INT_MAX, false, 0},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX},
      {"9223372036854775808", 0, LLONG_MAX, false, 0},
      {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
      {"-9223372036854775809", LLONG_MIN, LLONG_MAX, false, 0},
      {"99999999999999999999999999999999", 0, LLONG_MAX, false, 0},
      {"00000000000000000000000000000042", 0, 100, true, 42},
  };
  for (const Case& c : cases) {
    // No row expects -12345, so a parser that wrote 0 or half a number before refusing would be
    // caught.
    long long value = -12345;
    EXPECT_EQ(parseWholeNumber(c.text, c.low, c.high, value), c.taken) << '"' << c.text << '"';
    EXPECT_EQ(value, c.taken ? c.value : -12345) << '"' << c.text << "\": a refused text leaves the value";
  }
}

TEST(WholeNumber, TheIntFormChecksTheSameRange) {
  int value = 0;
  EXPECT_TRUE(parseWholeNumber("255", 0, 255, value));
  EXPECT_EQ(value, 255);
  EXPECT_FALSE(parseWholeNumber("256", 0, 255, value));
  // 4294967297 is 2^32 + 1. Cut to 32 bits it becomes 1, which lies within 0 to INT_MAX, so the
  // range has to be checked before the number is narrowed.
  EXPECT_FALSE(parseWholeNumber("4294967297", 0, INT_MAX, value));  // not wrapped to 1
  // Still the 255 of the first call: neither refusal wrote to it.
  EXPECT_EQ(value, 255);
}

}  // namespace
