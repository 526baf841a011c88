/*
 * Turns a RowsTail into the words of a rows line and back. Reading eats a string_view from the
 * front: peekWord tells whether a part is there, and that part's reader then takes its words off.
 * Writer and reader go through the parts in the same order, so parts in another order do not read.
 */
#include "list/rows_tail.h"

#include "kit/whole_number.h"
#include "model/play_clock.h"

namespace {

constexpr int kMaxTailNumber = 99999;
constexpr std::string_view kHoldWord = "hold";
constexpr std::string_view kPingPongWord = "pingpong";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of text, taken off its front; empty at the end.
std::string_view nextWord(std::string_view& text) {
  size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !isBlank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

// The next word, left on text.
std::string_view peekWord(std::string_view text) { return nextWord(text); }

// On failure the words tried are already off text and first may be set, which is harmless only
// because readRowsTail works on copies.
bool readPair(std::string_view& text, std::string_view name, int& first, int& second) {
  return nextWord(text) == name && parseWholeNumber(nextWord(text), 0, kMaxTailNumber, first) &&
         parseWholeNumber(nextWord(text), 0, kMaxTailNumber, second);
}

bool readGrid(std::string_view& text, GridGeometry& grid) {
  return readPair(text, "cell", grid.cellWidth, grid.cellHeight) &&
         readPair(text, "offset", grid.offsetX, grid.offsetY) && readPair(text, "gap", grid.gapX, grid.gapY);
}

// "hold" and its numbers, up to the next word that is no hold.
bool readHolds(std::string_view& text, RowsTail& tail) {
  nextWord(text);
  tail.holdCount = 0;
  // Words are only peeked at until they prove to be holds: "hold 2 3 pingpong" gives holds 2 and 3
  // and leaves "pingpong" for readRowsTail.
  for (std::string_view word = peekWord(text); !word.empty() && word != kPingPongWord; word = peekWord(text)) {
    int hold = 0;
    // The count is tested before the store below, so holds is not written past its end.
    if (tail.holdCount == kMaxSequenceEntries || !parseWholeNumber(word, kShortestHold, kLongestHold, hold)) {
      return false;
    }
    tail.holds[tail.holdCount++] = hold;
    nextWord(text);
  }
  // A bare "hold" is refused, since a count of 0 means no holds written.
  return tail.holdCount > 0;
}

}  // namespace

std::string rowsTailText(const RowsTail& tail) {
  std::string text;
  const auto add = [&text](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
  if (tail.gridGiven) {
    const GridGeometry& grid = tail.grid;
    const auto pair = [&add](const char* name, int first, int second) {
      add(name);
      add(std::to_string(first));
      add(std::to_string(second));
    };
    pair("cell", grid.cellWidth, grid.cellHeight);
    pair("offset", grid.offsetX, grid.offsetY);
    pair("gap", grid.gapX, grid.gapY);
  }
  if (tail.holdCount > 0) {
    add(std::string(kHoldWord));
    for (int i = 0; i < tail.holdCount; ++i) add(std::to_string(tail.holds[i]));
  }
  if (tail.pingPong) add(std::string(kPingPongWord));
  return text;
}

bool readRowsTail(std::string_view text, RowsTail& tail) {
  // Parsing fills a copy, so a failure halfway leaves tail as it was.
  RowsTail read = tail;
  read.gridGiven = peekWord(text) == "cell";
  if (read.gridGiven && !readGrid(text, read.grid)) return false;
  read.holdCount = 0;
  if (peekWord(text) == kHoldWord && !readHolds(text, read)) return false;
  read.pingPong = peekWord(text) == kPingPongWord;
  if (read.pingPong) nextWord(text);
  const bool anyPart = read.gridGiven || read.holdCount > 0 || read.pingPong;
  // Blanks at the end pass, as nextWord then gives an empty word.
  if (!anyPart || !nextWord(text).empty()) return false;
  tail = read;
  return true;
}
