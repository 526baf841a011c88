/*
 * Writes a grid's cell size, offset and gap as words and numbers, and reads them back by taking
 * words off the front of the text.
 */
#include "playback/grid_tail.h"

#include "kit/whole_number.h"

namespace {

constexpr int kMaxTailNumber = 99999;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of text, taken off its front; empty at the end.
std::string_view nextWord(std::string_view& text) {
  size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !isBlank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  // Taking "32" off " 32 48" leaves " 48"; the blanks before a word go with it.
  text.remove_prefix(end);
  return word;
}

bool readPair(std::string_view& text, std::string_view name, int& first, int& second) {
  // The order matters, as each nextWord shortens text; && runs them left to right and stops at the
  // first mismatch, when first may already be set.
  return nextWord(text) == name && parseWholeNumber(nextWord(text), 0, kMaxTailNumber, first) &&
         parseWholeNumber(nextWord(text), 0, kMaxTailNumber, second);
}

}  // namespace

std::string gridTailText(const GridGeometry& grid) {
  const auto pair = [](const char* name, int first, int second) {
    return std::string(name) + " " + std::to_string(first) + " " + std::to_string(second);
  };
  return pair("cell", grid.cellWidth, grid.cellHeight) + " " + pair("offset", grid.offsetX, grid.offsetY) + " " +
         pair("gap", grid.gapX, grid.gapY);
}

bool readGridTail(std::string_view tail, GridGeometry& grid) {
  // Work on a copy: it keeps the counts, which the tail does not hold, and a failure halfway
  // leaves the caller's grid alone.
  GridGeometry read = grid;
  if (!readPair(tail, "cell", read.cellWidth, read.cellHeight) ||
      !readPair(tail, "offset", read.offsetX, read.offsetY) || !readPair(tail, "gap", read.gapX, read.gapY) ||
      !nextWord(tail).empty()) {
    return false;
  }
  grid = read;
  return true;
}
