#include "playback/setup_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/encoding.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "playback/rows_tail.h"
#include "sheet/cells.h"
#include "sheet/grid_rules.h"

namespace {

constexpr char kHeaderLine[] = "<-><->";
constexpr long kEntryLines = 9;
constexpr int kMaxSize = 99999;
constexpr size_t kKeptTextBytes = 99;
// Numbers stop growing here while parsed, so a long run of digits cannot
// overflow; every valid number is far below.
constexpr int kNumberCap = 100000000;
constexpr size_t kFileBufferBytes = 1 << 20;
// How long a save waits for another program's save to finish: far longer than
// the largest list takes to save.
constexpr int kLockWaitMilliseconds = 10000;

// A list file with a large stdio buffer, as its lines run to megabytes.
struct BufferedFile {
  std::FILE* file = nullptr;
  char* buffer = nullptr;
};

// Gives an opened file the large buffer; without the memory the default
// buffer does as well, only slower.
char* giveLargeBuffer(std::FILE* file) {
  char* buffer = static_cast<char*>(std::malloc(kFileBufferBytes));
  if (buffer) std::setvbuf(file, buffer, _IOFBF, kFileBufferBytes);
  return buffer;
}

Status openListForReading(const char* name, BufferedFile& opened) {
  const Status result = openForReading(name, opened.file);
  if (result.ok()) opened.buffer = giveLargeBuffer(opened.file);
  return result;
}

// A list is a text file that people open in their editors: its lines end as
// the system's text files' lines do. Its readers take either line end.
void beginListFile(std::FILE* file, char*& buffer) {
  writeSystemLineEnds(file);
  buffer = giveLargeBuffer(file);
}

Status openListForWriting(const char* name, BufferedFile& opened) {
  const Status result = openForWriting(name, opened.file);
  if (result.ok()) beginListFile(opened.file, opened.buffer);
  return result;
}

void closeReadList(BufferedFile& opened) {
  std::fclose(opened.file);
  std::free(opened.buffer);
}

// Whether everything written reached the file, a write that failed on the way included.
bool closeWrittenList(BufferedFile& opened, const char* name) {
  const bool closed = closeWrittenFile(opened.file, name).ok();
  std::free(opened.buffer);
  return closed;
}

// The new list while it is written: under the temporary name, and in the
// list's place only once complete and on the disk.
struct NewList {
  FileSave save;
  char* buffer = nullptr;
};

bool beginNewList(NewList& list) {
  if (!beginPrefixedSave(kSetupListFileName, kSetupListTempPrefix, list.save).ok()) return false;
  beginListFile(list.save.file, list.buffer);
  return true;
}

// Puts the new list in the list's place when result is 0 and it reaches the
// disk whole (else 3); with any other result it is given up. On failure the
// list file is as it was.
int finishNewList(NewList& list, int result) {
  if (result == 0) {
    if (!finishSave(list.save).ok()) result = 3;
  } else {
    abandonSave(list.save);
  }
  std::free(list.buffer);
  return result;
}

// The longest line a list holds: the flags of the largest split, and a
// carriage return. A longer line marks the list damaged and is not read on.
constexpr size_t kLongestLine = size_t{kMaxSplit} * kMaxSplit * 2;
// Room for that line, its line feed and fgets's terminating zero.
constexpr size_t kLineRoom = kLongestLine + 2;

// A line read whole, without its line end; grows as long lines need, up to kLineRoom.
struct LineBuffer {
  char* text = nullptr;
  size_t capacity = 0;
  size_t length = 0;
};

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

enum LineRead { LineTaken = 0, NoLineLeft = 1, LineTooLong = 2 };

bool makeRoom(LineBuffer& line, size_t needed) {
  if (needed <= line.capacity) return true;
  size_t grown = line.capacity < 256 ? 256 : line.capacity * 2;
  if (grown < needed) grown = needed;
  if (grown > kLineRoom) grown = kLineRoom;
  char* text = static_cast<char*>(std::realloc(line.text, grown));
  if (!text) return false;
  line.text = text;
  line.capacity = grown;
  return true;
}

// A line ended by LF, CRLF or the end of the file. A line longer than any of a
// list, or one there is no memory for, is LineTooLong.
//
// fgets does the scanning, in pieces of growing size. It does not say how much
// it read, and a line may hold zero bytes, so each piece is first filled with
// line feeds: the first line feed after the read bytes then follows the
// terminating zero, while a line feed that was read is followed by it.
int readLine(std::FILE* file, LineBuffer& line) {
  size_t length = 0;
  size_t piece = 256;
  for (;;) {
    if (piece > kLineRoom - length) piece = kLineRoom - length;
    if (piece < 2 || !makeRoom(line, length + piece)) return LineTooLong;
    char* const region = line.text + length;
    std::memset(region, '\n', piece);
    if (!std::fgets(region, static_cast<int>(piece), file)) {
      if (length == 0) return NoLineLeft;
      break;
    }
    const char* const lineFeed = static_cast<const char*>(std::memchr(region, '\n', piece));
    if (lineFeed && lineFeed + 1 < region + piece && lineFeed[1] == '\0') {
      length += static_cast<size_t>(lineFeed - region);
      break;
    }
    const size_t taken = lineFeed ? static_cast<size_t>(lineFeed - region) - 1 : piece - 1;
    length += taken;
    if (taken < piece - 1) break;  // the end of the file
    if (piece < (1 << 16)) piece *= 2;
  }
  if (length > 0 && line.text[length - 1] == '\r') --length;
  line.length = length;
  return LineTaken;
}

bool isHeader(const LineBuffer& line) {
  return line.length == sizeof kHeaderLine - 1 && std::memcmp(line.text, kHeaderLine, line.length) == 0;
}

// How many leading bytes of a name or comment are kept: at most 99, never half
// a double-byte character, and never past a line end that would split the entry.
size_t keptLength(const char* text, size_t length) {
  size_t kept = 0;
  while (kept < length) {
    const unsigned char lead = static_cast<unsigned char>(text[kept]);
    if (lead == '\0' || lead == '\r' || lead == '\n') break;
    const size_t next = kept + static_cast<size_t>(cp932CharLength(lead));
    if (next > length || next > kKeptTextBytes) break;
    kept = next;
  }
  return kept;
}

void keepText(char (&field)[100], const LineBuffer& line) {
  const size_t kept = keptLength(line.text, line.length);
  std::memcpy(field, line.text, kept);
  field[kept] = '\0';
}

// The count of a list: a decimal number after any white space (line ends
// too), with an optional sign; what follows it on its line is left for the
// caller to drop. A negative count is no count.
int readCount(std::FILE* file, int& count) {
  int c = std::getc(file);
  while (isWhiteSpace(c)) c = std::getc(file);
  const bool negative = c == '-';
  if (c == '+' || c == '-') c = std::getc(file);
  if (!isDigit(c)) return 1;
  int value = 0;
  for (; isDigit(c); c = std::getc(file)) {
    if (value < kNumberCap) value = value * 10 + (c - '0');
  }
  if (c != EOF) std::ungetc(c, file);
  if (negative && value != 0) return 1;
  count = value;
  return 0;
}

// A line holding one number of 1 to maxDigits digits, between blanks, valued
// 1 to high; its digits are copied to digits.
int readNumberLine(const LineBuffer& line, size_t maxDigits, int high, char* digits) {
  size_t i = 0;
  while (i < line.length && isBlank(line.text[i])) ++i;
  const size_t start = i;
  while (i < line.length && isDigit(line.text[i])) ++i;
  const size_t digitCount = i - start;
  while (i < line.length && isBlank(line.text[i])) ++i;
  if (i != line.length || digitCount == 0 || digitCount > maxDigits) return 1;
  std::memcpy(digits, line.text + start, digitCount);
  digits[digitCount] = '\0';
  const int value = std::atoi(digits);
  return value >= 1 && value <= high ? 0 : 1;
}

// Parses a line of blank-separated plain decimal numbers, each at most high,
// into values; the count of numbers, or -1 when the line holds anything else
// or more than max of them.
long parseNumbers(const LineBuffer& line, int* values, long max, int high) {
  const char* p = line.text;
  const char* const end = line.text + line.length;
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

void writeLine(std::FILE* file, const LineBuffer& line) {
  std::fwrite(line.text, 1, line.length, file);
  std::fputc('\n', file);
}

// Reads a list line by line; while a save copies, every line read is also
// written to the new list's files, and kept in capture when it is set.
struct ListReader {
  std::FILE* file = nullptr;
  LineBuffer line;
  std::FILE* copies[2] = {};
  int copyCount = 0;
  std::string* capture = nullptr;
};

// A LineRead result.
int nextLine(ListReader& reader) {
  const int result = readLine(reader.file, reader.line);
  if (result == LineTaken) {
    for (int i = 0; i < reader.copyCount; ++i) writeLine(reader.copies[i], reader.line);
    if (reader.capture) {
      reader.capture->append(reader.line.text, reader.line.length);
      reader.capture->push_back('\n');
    }
  }
  return result;
}

int skipLines(ListReader& reader, long count) {
  for (long i = 0; i < count; ++i) {
    if (nextLine(reader)) return 1;
  }
  return 0;
}

// What an entry's rows line may carry after its down count.
struct EntryTail {
  bool given = false;
  bool readable = false;
  RowsTail parts;
};

// The rows line parted after its first word: the count is read as the other
// number lines are, and what follows the blank, if anything, is the tail.
int readRowsLine(const LineBuffer& line, char* digits, EntryTail* tail) {
  size_t end = 0;
  while (end < line.length && isBlank(line.text[end])) ++end;
  while (end < line.length && !isBlank(line.text[end])) ++end;
  size_t start = end;
  while (start < line.length && isBlank(line.text[start])) ++start;
  const LineBuffer count{line.text, line.capacity, end};
  if (readNumberLine(count, 3, kMaxSplit, digits)) return 1;
  if (tail && start < line.length) {
    tail->given = true;
    tail->readable = readRowsTail(std::string_view(line.text + start, line.length - start), tail->parts);
  }
  return 0;
}

// The header line, the name line and the four number lines of an entry; the
// rows line's tail into tail when it is not null.
int readEntryTop(ListReader& reader, SavedSet& set, EntryTail* tail = nullptr) {
  if (nextLine(reader) || !isHeader(reader.line)) return 1;
  if (nextLine(reader)) return 1;
  keepText(set.name, reader.line);
  struct NumberField {
    char* digits;
    size_t maxDigits;
    int high;
  };
  const NumberField fields[] = {
      {set.sizeXText, sizeof set.sizeXText - 1, kMaxSize},
      {set.sizeYText, sizeof set.sizeYText - 1, kMaxSize},
      {set.colsText, sizeof set.colsText - 1, kMaxSplit},
  };
  for (const NumberField& field : fields) {
    if (nextLine(reader) || readNumberLine(reader.line, field.maxDigits, field.high, field.digits)) return 1;
  }
  return nextLine(reader) || readRowsLine(reader.line, set.rowsText, tail) ? 1 : 0;
}

// A whole entry as the list shows it; the sequence and flags lines are skipped.
int readEntry(ListReader& reader, SavedSet& set) {
  if (readEntryTop(reader, set) || skipLines(reader, 2) || nextLine(reader)) return 1;
  keepText(set.comment, reader.line);
  return 0;
}

// Reads the header and count of the list; count is the count as written.
int readListTop(ListReader& reader, int& count) {
  return nextLine(reader) || !isHeader(reader.line) || readCount(reader.file, count) ? 1 : 0;
}

// Slots 0..107 hold cell numbers 1..cellTotal up to the first 0 and zeros
// after it, slot 108 is 0 and slot 109 is the 0/1 flag. At least one cell is
// named: a saved order is never empty, and playing an empty one shows nothing.
int parseSequence(const LineBuffer& line, long cellTotal, int* sequence, int& sequenceCount) {
  if (parseNumbers(line, sequence, kSequenceSlots, kNumberCap) != kSequenceSlots) return 1;
  int count = 0;
  while (count < kMaxSequenceEntries && sequence[count] != 0) {
    if (sequence[count] > cellTotal) return 1;
    ++count;
  }
  if (count == 0) return 1;
  for (int i = count; i <= kMaxSequenceEntries; ++i) {
    if (sequence[i] != 0) return 1;
  }
  if (sequence[kSequenceFlagSlot] > 1) return 1;
  sequenceCount = count;
  return 0;
}

// The flags of a flags line, numbers of value 0 or 1 ("0", "1", "001"...)
// between blanks, into values when it is not null; their count, or -1 when the
// line holds anything else or more than max of them. Byte by byte, as the line
// of a large split runs to megabytes and every save checks every copied one.
long parseFlagLine(const LineBuffer& line, int* values, long max) {
  long count = 0;
  bool inNumber = false;
  bool isOne = false;
  for (size_t i = 0; i < line.length; ++i) {
    const char c = line.text[i];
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
bool isWrittenFlagLine(const LineBuffer& line, long count) {
  if (count < 1 || line.length != static_cast<size_t>(count) * 2 - 1) return false;
  constexpr std::uint64_t kZeros = 0x2030203020302030;  // "0 0 0 0 " read little-endian
  constexpr std::uint64_t kAllowed = 0x0001000100010001;
  size_t i = 0;
  for (; i + 8 <= line.length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.text + i, sizeof word);
    if (((word ^ kZeros) & ~kAllowed) != 0) return false;
  }
  for (; i < line.length; ++i) {
    const char c = line.text[i];
    if (i % 2 == 0 ? c != '0' && c != '1' : c != ' ') return false;
  }
  return true;
}

// Exactly cellTotal flags of 0 or 1, into a new array when flags is not null.
int parseFlags(const LineBuffer& line, long cellTotal, int** flags) {
  if (!flags) {
    return isWrittenFlagLine(line, cellTotal) || parseFlagLine(line, nullptr, cellTotal) == cellTotal ? 0 : 1;
  }
  int* values = static_cast<int*>(std::malloc(static_cast<size_t>(cellTotal) * sizeof(int)));
  if (!values) return 1;
  if (parseFlagLine(line, values, cellTotal) != cellTotal) {
    std::free(values);
    return 1;
  }
  *flags = values;
  return 0;
}

// One entry read whole and checked as loading it requires: its numbers, its
// order within its split, its flags and its comment line. The flags go to a
// new array when flags is not null.
struct CheckedEntry {
  SavedSet row{};
  EntryTail tail;
  int sequence[kSequenceSlots] = {};
  int sequenceCount = 0;
};

// A tail must read, its geometry cut the entry's sheet into whole cells.
bool tailFits(const CheckedEntry& entry) {
  if (!entry.tail.given) return true;
  if (!entry.tail.readable) return false;
  if (!entry.tail.parts.gridGiven) return true;
  GridGeometry grid = entry.tail.parts.grid;
  grid.cols = std::atoi(entry.row.colsText);
  grid.rows = std::atoi(entry.row.rowsText);
  return cutProblem(grid, std::atoi(entry.row.sizeXText), std::atoi(entry.row.sizeYText)) == CutProblem::None;
}

// Holds, when written, are one for every entry of the order.
bool holdsFit(const CheckedEntry& entry) {
  return entry.tail.parts.holdCount == 0 || entry.tail.parts.holdCount == entry.sequenceCount;
}

int readCheckedEntry(ListReader& reader, CheckedEntry& entry, int** flags) {
  if (readEntryTop(reader, entry.row, &entry.tail) || !tailFits(entry)) return 1;
  const long cellTotal = std::atol(entry.row.colsText) * std::atol(entry.row.rowsText);
  if (nextLine(reader) || parseSequence(reader.line, cellTotal, entry.sequence, entry.sequenceCount) ||
      !holdsFit(entry)) {
    return 1;
  }
  int* read = nullptr;
  if (nextLine(reader) || parseFlags(reader.line, cellTotal, flags ? &read : nullptr)) return 1;
  if (nextLine(reader)) {
    std::free(read);
    return 1;
  }
  keepText(entry.row.comment, reader.line);
  if (flags) *flags = read;
  return 0;
}

char* appendNumber(char* out, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

void writeTextLine(std::FILE* file, const char* text, size_t size) {
  std::fwrite(text, 1, keptLength(text, size), file);
  std::fputc('\n', file);
}

// The tail of the setup in use: the geometry when it is not the counts' own,
// the holds when one is set, ping-pong when on.
RowsTail currentRowsTail() {
  RowsTail tail;
  tail.gridGiven = !currentGridIsDefault(app.sheet->sizeX, app.sheet->sizeY);
  tail.grid = currentGrid();
  const int entries = std::min(app.sequenceCount, kMaxSequenceEntries);
  if (std::any_of(app.holds.begin(), app.holds.begin() + entries, [](int hold) { return hold != 1; })) {
    tail.holdCount = entries;
    std::copy(app.holds.begin(), app.holds.begin() + entries, tail.holds);
  }
  tail.pingPong = app.pingPong == 1;
  return tail;
}

// The entry a save adds on top: the current setup's, or the lines of an entry
// read from another list.
struct NewEntry {
  const std::string* lines = nullptr;  // null: the current setup's
};

void beginList(std::FILE* file, int count, const NewEntry& entry) {
  std::fprintf(file, "%s\n%d\n", kHeaderLine, count);
  if (entry.lines) {
    std::fwrite(entry.lines->data(), 1, entry.lines->size(), file);
  } else {
    writeSetupEntry(file);
  }
}

int createList(const NewEntry& entry) {
  NewList list;
  if (!beginNewList(list)) return 3;
  beginList(list.save.file, 1, entry);
  return finishNewList(list, 0);
}

// Copies the first `copied` entries of the list, each checked as loading it
// would check it, then reads on to the end: the list may hold up to `count`
// entries in all, and an entry header beyond them is an entry its count does
// not know of, which a save would lose. 0 copied; 1 the list is damaged (an
// entry broken, uncounted entries, a line too long); 3 a copied entry ends early.
int copyEntries(ListReader& reader, int count, int copied) {
  for (int i = 0; i < copied; ++i) {
    CheckedEntry entry;
    if (readCheckedEntry(reader, entry, nullptr)) return std::feof(reader.file) ? 3 : 1;
  }
  reader.copyCount = 0;
  long entriesLeft = count - copied;
  for (;;) {
    const int read = nextLine(reader);
    if (read != LineTaken) return read == NoLineLeft ? 0 : 1;
    if (!isHeader(reader.line)) {
      entriesLeft = 0;  // no entry: whatever follows belongs to no counted entry
      continue;
    }
    if (entriesLeft == 0) return 1;
    --entriesLeft;
    // An entry dropped by this save: only its lines are passed.
    for (int i = 1; i < kEntryLines; ++i) {
      const int rest = nextLine(reader);
      if (rest != LineTaken) return rest == NoLineLeft ? 0 : 1;
    }
  }
}

// The new list goes to the sub file, which is left behind, and to the
// temporary file, which becomes the list once finished; the reader is just
// past the old count. The list is left begun (list.save.file) when the
// temporary file was made.
int rewriteList(ListReader& reader, int count, NewList& list, const NewEntry& entry) {
  // The rest of the count line; a count that ends the file has none.
  if (nextLine(reader) == LineTooLong) return 1;
  const int newCount = count < kMaxSavedSets ? count + 1 : kMaxSavedSets;
  BufferedFile sub;
  if (!openListForWriting(kSetupListSubFileName, sub).ok()) return 3;
  if (!beginNewList(list)) {
    closeWrittenList(sub, kSetupListSubFileName);
    return 3;
  }
  beginList(sub.file, newCount, entry);
  beginList(list.save.file, newCount, entry);
  reader.copies[0] = sub.file;
  reader.copies[1] = list.save.file;
  reader.copyCount = 2;
  int result = copyEntries(reader, count, newCount - 1);
  if (!closeWrittenList(sub, kSetupListSubFileName) && result == 0) result = 3;
  return result;
}

}  // namespace

void writeSetupEntry(std::FILE* file) {
  const ImageEntry& sheet = *app.sheet;
  std::fprintf(file, "%s\n", kHeaderLine);
  writeTextLine(file, sheet.name, sizeof sheet.name);
  std::fprintf(file, "%d\n%d\n%d\n%d", sheet.sizeX, sheet.sizeY, app.cols, app.rows);
  const std::string tail = rowsTailText(currentRowsTail());
  if (!tail.empty()) std::fprintf(file, " %s", tail.c_str());
  std::fputc('\n', file);

  char sequenceLine[kSequenceSlots * 11];
  char* end = sequenceLine;
  for (int i = 0; i < kSequenceSlots; ++i) {
    if (i > 0) *end++ = ' ';
    end = appendNumber(end, static_cast<unsigned>(app.sequence[i]));
  }
  *end++ = '\n';
  std::fwrite(sequenceLine, 1, static_cast<size_t>(end - sequenceLine), file);

  // The flags line can run to megabytes, so it goes out in chunks.
  char chunk[1 << 15];
  size_t used = 0;
  const long cellTotal = static_cast<long>(app.cols) * app.rows;
  const long cellsHeld = app.cells ? app.cellArrayCount : 0;
  for (long i = 0; i < cellTotal; ++i) {
    if (used + 3 > sizeof chunk) {
      std::fwrite(chunk, 1, used, file);
      used = 0;
    }
    if (i > 0) chunk[used++] = ' ';
    chunk[used++] = i < cellsHeld && app.cells[i].flag != 0 ? '1' : '0';
  }
  chunk[used++] = '\n';
  std::fwrite(chunk, 1, used, file);

  writeTextLine(file, app.commentText, sizeof app.commentText);
}

namespace {

// A save's work, done while it holds the list's lock.
int saveLockedList(const NewEntry& entry) {
  BufferedFile old;
  if (!openListForReading(kSetupListFileName, old).ok()) {
    return fileStamp(kSetupListFileName).kind == FileKind::Missing ? createList(entry) : 3;
  }
  ListReader reader;
  reader.file = old.file;
  int count = 0;
  NewList list;
  const int result = readListTop(reader, count) == 0 ? rewriteList(reader, count, list, entry) : 1;
  // The old list is closed before the new one takes its name: Windows refuses
  // to rename over a file that is open, whoever opened it and however.
  closeReadList(old);
  std::free(reader.line.text);
  return list.save.file ? finishNewList(list, result) : result;
}

// While the save waits for another program's, the window keeps answering, and
// Escape gives the save up (nothing written) and then ends the program.
bool keepWaitingForLock() { return kitAnswerWhileWaiting() == 0; }

// Adds entry on top of the list, under the list's lock.
int saveEntry(const NewEntry& entry) {
  FileLock lock;
  if (!lockFileExclusive(kSetupListLockFileName, kLockWaitMilliseconds, lock, keepWaitingForLock).ok()) return 3;
  // Every save holds the lock, so a temporary file of the list is one whose save was killed.
  removeUnfinishedSaves(kSetupListTempPrefix);
  const int result = saveLockedList(entry);
  unlockFile(lock);
  return result;
}

}  // namespace

int saveSetup() {
  if (!app.sheet) return 3;
  return saveEntry(NewEntry{});
}

int addNewestEntryOf(const char* path) {
  BufferedFile other;
  if (!openListForReading(path, other).ok()) return 3;
  ListReader reader;
  reader.file = other.file;
  int count = 0;
  std::string lines;
  // The rest of the count line, then the newest entry, read whole and checked as loading it would.
  int result = readListTop(reader, count) || count < 1 || nextLine(reader) == LineTooLong ? 1 : 0;
  if (result == 0) {
    reader.capture = &lines;
    CheckedEntry newest;
    result = readCheckedEntry(reader, newest, nullptr);
  }
  closeReadList(other);
  std::free(reader.line.text);
  if (result != 0) return 1;
  return saveEntry(NewEntry{&lines});
}

int readSetupEntry(std::FILE* file, SavedSet& set, int index) {
  ListReader reader;
  reader.file = file;
  SavedSet entry{};
  const int result = (index == 0 && nextLine(reader)) || readEntry(reader, entry) ? 1 : 0;
  std::free(reader.line.text);
  if (result == 0) set = entry;
  return result;
}

namespace {

// The first kMaxSavedSets entries of an opened list file into sets; the file is closed.
Status readOpenedList(BufferedFile& list, const char* name, SavedSet (&sets)[kMaxSavedSets], int& count) {
  ListReader reader;
  reader.file = list.file;
  count = 0;
  int result = readListTop(reader, count);
  std::free(reader.line.text);
  if (count > kMaxSavedSets) count = kMaxSavedSets;
  for (int i = 0; i < count && result == 0; ++i) result = readSetupEntry(list.file, sets[i], i);
  closeReadList(list);
  if (result != 0) return Status::failure(std::string(name) + ": damaged, its entries cannot be read");
  return Status::success();
}

// The first kMaxSavedSets entries of the list file into sets.
Status readListFile(SavedSet (&sets)[kMaxSavedSets], int& count) {
  BufferedFile list;
  const Status opened = openListForReading(kSetupListFileName, list);
  if (!opened.ok()) return Status::failure("cannot read the saved setups in the working directory: " + opened.reason());
  return readOpenedList(list, kSetupListFileName, sets, count);
}

}  // namespace

Status readSetupListStatus() {
  SavedSet sets[kMaxSavedSets];
  int count = 0;
  const Status read = readListFile(sets, count);
  if (!read.ok()) return read;
  for (int i = 0; i < count; ++i) app.savedSets[i] = sets[i];
  app.savedSetCount = count;
  return Status::success();
}

Status checkSetupListFile(const char* path) {
  BufferedFile list;
  const Status opened = openListForReading(path, list);
  if (!opened.ok()) return opened;
  ListReader reader;
  reader.file = list.file;
  int count = 0;
  // As a save reads the list it keeps, every entry listed checked whole: a
  // list taken here is one the next save keeps.
  const bool sound = readListTop(reader, count) == 0 && nextLine(reader) != LineTooLong &&
                     copyEntries(reader, count, count < kMaxSavedSets ? count : kMaxSavedSets) == 0;
  closeReadList(list);
  std::free(reader.line.text);
  if (!sound) return Status::failure(std::string(path) + ": damaged, or an entry of it would not load");
  return Status::success();
}

int readSetupList() { return readSetupListStatus().ok() ? 0 : 1; }

namespace {

// Entry k read whole and checked. An entry that fails here is refused as
// unreadable, when its row is chosen and again when it is applied (the file
// may have changed in between).
int readChosenEntry(int k, CheckedEntry& entry, int** flags) {
  BufferedFile list;
  if (!openListForReading(kSetupListFileName, list).ok()) return 1;
  ListReader reader;
  reader.file = list.file;
  int count = 0;
  // The rest of the count line; were it missing, so would be the entry.
  int result = readListTop(reader, count) || k < 1 || k > count || nextLine(reader) == LineTooLong ||
                       skipLines(reader, (k - 1) * kEntryLines) || readCheckedEntry(reader, entry, flags)
                   ? 1
                   : 0;
  closeReadList(list);
  std::free(reader.line.text);
  return result;
}

// The entry's grid (its counts' own when it saved no geometry), order, holds
// and ping-pong.
Animation animationOf(const CheckedEntry& entry) {
  Animation animation;
  const RowsTail& tail = entry.tail.parts;
  const int cols = std::atoi(entry.row.colsText), rows = std::atoi(entry.row.rowsText);
  if (tail.gridGiven) {
    animation.grid = tail.grid;
    animation.grid.cols = cols;
    animation.grid.rows = rows;
  } else {
    animation.grid = defaultGeometry(cols, rows, std::atoi(entry.row.sizeXText), std::atoi(entry.row.sizeYText));
  }
  animation.length = entry.sequenceCount;
  std::copy(entry.sequence, entry.sequence + entry.sequenceCount, animation.cells);
  std::copy(tail.holds, tail.holds + tail.holdCount, animation.holds.begin());
  animation.pingPong = tail.pingPong;
  return animation;
}

}  // namespace

int readChosenDetails(int k) {
  CheckedEntry entry;
  if (readChosenEntry(k, entry, nullptr) != 0) return 1;
  std::memcpy(app.chosenName, entry.row.name, sizeof app.chosenName);
  std::memcpy(app.chosenComment, entry.row.comment, sizeof app.chosenComment);
  app.chosenSizeX = std::atoi(entry.row.sizeXText);
  app.chosenSizeY = std::atoi(entry.row.sizeYText);
  app.chosenCols = std::atoi(entry.row.colsText);
  app.chosenRows = std::atoi(entry.row.rowsText);
  return 0;
}

int readChosenSetup(int k) {
  CheckedEntry entry;
  int* flags = nullptr;
  if (readChosenEntry(k, entry, &flags) != 0) return 1;
  // Its split must still be the chosen one.
  if (std::atoi(entry.row.colsText) != app.chosenCols || std::atoi(entry.row.rowsText) != app.chosenRows) {
    std::free(flags);
    return 1;
  }
  const Animation saved = animationOf(entry);
  setCurrentGrid(saved.grid);
  app.gridLead = entry.tail.parts.gridGiven ? GridAsGiven : CountsLead;
  std::memcpy(app.sequence, entry.sequence, sizeof entry.sequence);
  app.sequenceCount = entry.sequenceCount;
  app.holds = saved.holds;
  app.pingPong = saved.pingPong ? 1 : 0;
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = flags;
  app.loadedCellFlagCount = app.cols * app.rows;
  return 0;
}

Status countSavedSetups(int& count) {
  SavedSet sets[kMaxSavedSets];
  return readListFile(sets, count);
}

int readSavedAnimation(int k, SavedAnimation& saved) {
  CheckedEntry entry;
  if (readChosenEntry(k, entry, nullptr) != 0) return 1;
  saved.sheetWidth = std::atoi(entry.row.sizeXText);
  saved.sheetHeight = std::atoi(entry.row.sizeYText);
  std::memcpy(saved.comment, entry.row.comment, sizeof saved.comment);
  saved.animation = animationOf(entry);
  return 0;
}
