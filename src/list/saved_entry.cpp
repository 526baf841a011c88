#include "list/saved_entry.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "kit/encoding.h"
#include "model/grid_rules.h"

namespace {

constexpr int kMaxSize = 99999;
constexpr size_t kKeptTextBytes = 99;
// Numbers stop growing here while parsed, so a long run of digits cannot
// overflow; every valid number is far below.
constexpr int kNumberCap = 100000000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

void keepText(char (&field)[100], std::string_view line) {
  const size_t kept = keptTextLength(line);
  std::memcpy(field, line.data(), kept);
  field[kept] = '\0';
}

// A line holding one number of 1 to maxDigits digits, between blanks, valued 1
// to high; its digits are copied to digits, its value to value.
bool readNumberLine(std::string_view line, size_t maxDigits, int high, char* digits, int& value) {
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  const size_t start = i;
  while (i < line.size() && isDigit(line[i])) ++i;
  const size_t digitCount = i - start;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i != line.size() || digitCount == 0 || digitCount > maxDigits) return false;
  std::memcpy(digits, line.data() + start, digitCount);
  digits[digitCount] = '\0';
  int read = 0;
  std::from_chars(digits, digits + digitCount, read);
  if (read < 1 || read > high) return false;
  value = read;
  return true;
}

// Parses a line of blank-separated plain decimal numbers, each at most high,
// into values; the count of numbers, or -1 when the line holds anything else
// or more than max of them.
long parseNumbers(std::string_view line, int* values, long max, int high) {
  const char* p = line.data();
  const char* const end = p + line.size();
  long count = 0;
  for (;;) {
    while (p != end && isBlank(*p)) ++p;
    if (p == end) return count;
    if (!isDigit(*p) || count == max) return -1;
    int value = 0;
    while (p != end && isDigit(*p)) {
      if (value < kNumberCap) value = value * 10 + (*p - '0');
      ++p;
    }
    if (value > high) return -1;
    values[count++] = value;
  }
}

// The flags of a flags line, numbers of value 0 or 1 ("0", "1", "001"...)
// between blanks, into values when it is not null; their count, or -1 when the
// line holds anything else or more than max of them. Byte by byte, as the line
// of a large split runs to megabytes and every save checks every copied one.
long parseFlagLine(std::string_view line, int* values, long max) {
  long count = 0;
  bool inNumber = false;
  bool isOne = false;
  for (const char c : line) {
    if (isBlank(c)) {
      inNumber = false;
    } else if (c == '0' || c == '1') {
      if (!inNumber) {
        if (count == max) return -1;
        ++count;
        inNumber = true;
        isOne = false;
      } else if (isOne) {
        return -1;  // 10 or more
      }
      if (c == '1') isOne = true;
      if (values) values[count - 1] = isOne ? 1 : 0;
    } else {
      return -1;
    }
  }
  return count;
}

// Whether a line is the flags line as this program writes it: count flags
// 0 or 1 separated by single spaces. Eight bytes at a time: XOR with "0 0 0 0 "
// leaves 0 or 1 in the flag bytes and 0 in the space bytes.
bool isWrittenFlagLine(std::string_view line, long count) {
  if (count < 1 || line.size() != static_cast<size_t>(count) * 2 - 1) return false;
  constexpr std::uint64_t kZeros = 0x2030203020302030;  // "0 0 0 0 " read little-endian
  constexpr std::uint64_t kAllowed = 0x0001000100010001;
  size_t i = 0;
  for (; i + 8 <= line.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + i, sizeof word);
    if (((word ^ kZeros) & ~kAllowed) != 0) return false;
  }
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (i % 2 == 0 ? c != '0' && c != '1' : c != ' ') return false;
  }
  return true;
}

long cellTotalOf(const SavedEntry& entry) {
  return static_cast<long>(entry.animation.grid.cols) * entry.animation.grid.rows;
}

void appendNumber(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendTextLine(std::string& out, const std::string& text) {
  out.append(text, 0, keptTextLength(text));
  out.push_back('\n');
}

// The tail an entry writes: the geometry when saved, the holds when one is
// set, ping-pong when on.
RowsTail rowsTailOf(const SavedEntry& entry) {
  const Animation& animation = entry.animation;
  RowsTail tail;
  tail.gridGiven = entry.gridSaved;
  tail.grid = animation.grid;
  const int* const holds = animation.holds.data();
  if (std::any_of(holds, holds + animation.length, [](int hold) { return hold != kShortestHold; })) {
    tail.holdCount = animation.length;
    std::copy(holds, holds + animation.length, tail.holds);
  }
  tail.pingPong = animation.pingPong;
  return tail;
}

}  // namespace

bool isHeaderLine(std::string_view line) { return line == kListHeaderLine; }

size_t keptTextLength(std::string_view text) {
  size_t kept = 0;
  while (kept < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[kept]);
    if (lead == '\0' || lead == '\r' || lead == '\n') break;
    const size_t next = kept + static_cast<size_t>(cp932CharLength(lead));
    if (next > text.size() || next > kKeptTextBytes) break;
    kept = next;
  }
  return kept;
}

Status SavedEntryReader::take(std::string_view line) {
  const int index = taken_++;
  const bool whole = check_ == EntryCheck::Whole;
  switch (index) {
    case 0:
      if (!isHeaderLine(line)) return Status::failure("the entry does not begin with its header line");
      return Status::success();
    case 1:
      keepText(listed_.name, line);
      entry_.name = listed_.name;
      return Status::success();
    case 2:
      if (!readNumberLine(line, sizeof listed_.sizeXText - 1, kMaxSize, listed_.sizeXText, entry_.sheetWidth)) {
        return Status::failure("the sheet's width is not a number from 1 to 99999");
      }
      return Status::success();
    case 3:
      if (!readNumberLine(line, sizeof listed_.sizeYText - 1, kMaxSize, listed_.sizeYText, entry_.sheetHeight)) {
        return Status::failure("the sheet's height is not a number from 1 to 99999");
      }
      return Status::success();
    case 4:
      if (!readNumberLine(line, sizeof listed_.colsText - 1, kMaxSplit, listed_.colsText,
                          entry_.animation.grid.cols)) {
        return Status::failure("the split across is not a number from 1 to 999");
      }
      return Status::success();
    case 5:
      return takeRows(line);
    case 6:
      return whole ? takeOrder(line) : Status::success();
    case 7:
      return whole ? takeFlags(line) : Status::success();
    default:
      keepText(listed_.comment, line);
      entry_.comment = listed_.comment;
      return Status::success();
  }
}

// The rows line parted after its first word: the count is read as the other
// number lines are, and what follows the blank, if anything, is the tail,
// which must read and whose geometry must cut the sheet into whole cells.
Status SavedEntryReader::takeRows(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && isBlank(line[end])) ++end;
  while (end < line.size() && !isBlank(line[end])) ++end;
  size_t start = end;
  while (start < line.size() && isBlank(line[start])) ++start;
  GridGeometry& grid = entry_.animation.grid;
  if (!readNumberLine(line.substr(0, end), sizeof listed_.rowsText - 1, kMaxSplit, listed_.rowsText, grid.rows)) {
    return Status::failure("the split down is not a number from 1 to 999");
  }
  if (check_ != EntryCheck::Whole) return Status::success();
  if (start < line.size() && !readRowsTail(line.substr(start), tail_)) {
    return Status::failure("the split down is followed by words that are no grid, holds or ping-pong");
  }
  entry_.gridSaved = tail_.gridGiven;
  if (tail_.gridGiven) {
    static_cast<CellLayout&>(grid) = tail_.grid;
    if (cutProblem(grid, entry_.sheetWidth, entry_.sheetHeight) != CutProblem::None) {
      return Status::failure("the saved grid does not cut the sheet into whole cells");
    }
  } else {
    grid = defaultGeometry(grid.cols, grid.rows, entry_.sheetWidth, entry_.sheetHeight);
  }
  std::copy(tail_.holds, tail_.holds + tail_.holdCount, entry_.animation.holds.begin());
  entry_.animation.pingPong = tail_.pingPong;
  return Status::success();
}

// Slots 0..107 hold cell numbers 1..cellTotal up to the first 0 and zeros
// after it, slot 108 is 0 and slot 109 is the 0/1 flag. At least one cell is
// named: a saved order is never empty, and playing an empty one shows nothing.
// Holds, when written, are one for every entry of the order.
Status SavedEntryReader::takeOrder(std::string_view line) {
  int sequence[kSequenceSlots] = {};
  if (parseNumbers(line, sequence, kSequenceSlots, kNumberCap) != kSequenceSlots) {
    return Status::failure("the order is not 110 numbers");
  }
  const long cellTotal = cellTotalOf(entry_);
  int count = 0;
  while (count < kMaxSequenceEntries && sequence[count] != 0) {
    if (sequence[count] > cellTotal) return Status::failure("the order names a cell outside the split");
    ++count;
  }
  if (count == 0) return Status::failure("the order is empty");
  if (std::any_of(sequence + count, sequence + kMaxSequenceEntries + 1, [](int slot) { return slot != 0; })) {
    return Status::failure("the order goes on after its end");
  }
  if (sequence[kPlaybackEnteredSlot] > 1) return Status::failure("the order's flag slot is neither 0 nor 1");
  if (tail_.holdCount != 0 && tail_.holdCount != count) {
    return Status::failure("the holds are not one for every entry of the order");
  }
  Animation& animation = entry_.animation;
  animation.length = count;
  std::copy(sequence, sequence + count, animation.cells);
  entry_.playbackEntered = sequence[kPlaybackEnteredSlot];
  return Status::success();
}

// Exactly one flag 0 or 1 for every cell of the split.
Status SavedEntryReader::takeFlags(std::string_view line) {
  const long cellTotal = cellTotalOf(entry_);
  bool read = false;
  if (keepFlags_) {
    entry_.registered.reset(static_cast<int*>(std::malloc(static_cast<size_t>(cellTotal) * sizeof(int))));
    if (!entry_.registered) return Status::failure("no memory for the flags of its split");
    entry_.registeredCount = cellTotal;
    read = parseFlagLine(line, entry_.registered.get(), cellTotal) == cellTotal;
  } else {
    read = isWrittenFlagLine(line, cellTotal) || parseFlagLine(line, nullptr, cellTotal) == cellTotal;
  }
  if (!read) return Status::failure("the flags are not one 0 or 1 for every cell of the split");
  return Status::success();
}

void appendSavedEntry(const SavedEntry& entry, std::string& out) {
  const Animation& animation = entry.animation;
  out.append(kListHeaderLine);
  out.push_back('\n');
  appendTextLine(out, entry.name);
  for (const int number : {entry.sheetWidth, entry.sheetHeight, animation.grid.cols}) {
    appendNumber(out, number);
    out.push_back('\n');
  }
  appendNumber(out, animation.grid.rows);
  const std::string tail = rowsTailText(rowsTailOf(entry));
  if (!tail.empty()) out.append(" ").append(tail);
  out.push_back('\n');

  for (int slot = 0; slot < kSequenceSlots; ++slot) {
    if (slot > 0) out.push_back(' ');
    const int value = slot < animation.length ? animation.cells[slot] : 0;
    appendNumber(out, slot == kPlaybackEnteredSlot ? entry.playbackEntered : value);
  }
  out.push_back('\n');

  const long cellTotal = cellTotalOf(entry);
  out.reserve(out.size() + static_cast<size_t>(cellTotal) * 2 + 200);
  for (long cell = 0; cell < cellTotal; ++cell) {
    if (cell > 0) out.push_back(' ');
    const bool registered = cell < entry.registeredCount && entry.registered[cell] != 0;
    out.push_back(registered ? '1' : '0');
  }
  out.push_back('\n');
  appendTextLine(out, entry.comment);
}
