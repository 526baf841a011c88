#include "kit/whole_number.h"

#include <climits>

namespace {

// One past the largest magnitude a long long holds (that of LLONG_MIN): the
// magnitude stops growing here, so any run of digits is read without overflow.
constexpr unsigned long long kBeyondAnyMagnitude = static_cast<unsigned long long>(LLONG_MAX) + 2;

}  // namespace

bool parseWholeNumber(std::string_view text, long long low, long long high, long long& value) {
  const bool negative = low < 0 && !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  unsigned long long magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    magnitude = magnitude > (kBeyondAnyMagnitude - digit) / 10 ? kBeyondAnyMagnitude : magnitude * 10 + digit;
  }
  const unsigned long long largest = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
  if (magnitude > largest) return false;
  // Negated in unsigned arithmetic, so LLONG_MIN's magnitude converts back exactly.
  const long long parsed = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parseWholeNumber(std::string_view text, int low, int high, int& value) {
  long long parsed = 0;
  if (!parseWholeNumber(text, static_cast<long long>(low), static_cast<long long>(high), parsed)) return false;
  value = static_cast<int>(parsed);
  return true;
}
