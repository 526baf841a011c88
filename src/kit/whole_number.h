// Whole numbers as the command line's options and the replay script's
// arguments write them: decimal digits, with a minus sign in front only where
// the allowed range reaches below zero; no blanks, no plus sign, nothing after
// the digits. Leading zeros are taken ("007" is 7).
//
// It sits in the kit, the one layer that every other layer includes and that
// includes none of theirs, so the command line, the replay driver and export
// all read numbers the same way. The saved-setup list file has a grammar of its
// own (white space and a sign around its count) and keeps its own reading.
#pragma once

#include <string_view>

// True, with value set, when text is a whole number from low to high; false,
// with value untouched, otherwise. Digits beyond any long long are refused,
// never wrapped.
bool parseWholeNumber(std::string_view text, long long low, long long high, long long& value);
bool parseWholeNumber(std::string_view text, int low, int high, int& value);
