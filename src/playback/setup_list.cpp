#include "playback/setup_list.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/encoding.h"

namespace {

constexpr char kHeaderLine[] = "<-><->";
constexpr long kEntryLines = 9;
constexpr int kMaxSplit = 999;
constexpr int kMaxSize = 99999;
constexpr size_t kKeptTextBytes = 99;
// Numbers stop growing here while parsed, so a long run of digits cannot
// overflow; every valid number is far below.
constexpr int kNumberCap = 100000000;
constexpr size_t kFileBufferBytes = 1 << 20;

// A list file with a large stdio buffer, as its lines run to megabytes.
struct BufferedFile {
  std::FILE* file = nullptr;
  char* buffer = nullptr;
};

// file is null when the file cannot be opened, with errno telling why.
BufferedFile openBuffered(const char* name, const char* mode) {
  BufferedFile opened;
  opened.file = std::fopen(name, mode);
  if (!opened.file) return opened;
  opened.buffer = static_cast<char*>(std::malloc(kFileBufferBytes));
  // Without the memory the default buffer does as well, only slower.
  if (opened.buffer) std::setvbuf(opened.file, opened.buffer, _IOFBF, kFileBufferBytes);
  return opened;
}

// The result of fclose.
int closeBuffered(BufferedFile& opened) {
  const int result = std::fclose(opened.file);
  std::free(opened.buffer);
  return result;
}

// A line read whole, without its line end; grows as long lines need.
struct LineBuffer {
  char* text = nullptr;
  size_t capacity = 0;
  size_t length = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// 0 when a line was read (LF or CRLF ended, or the last one unended); 1 when none is left.
int readLine(std::FILE* file, LineBuffer& line) {
  const ssize_t read = getline(&line.text, &line.capacity, file);
  if (read < 0) return 1;
  size_t length = static_cast<size_t>(read);
  if (length > 0 && line.text[length - 1] == '\n') --length;
  if (length > 0 && line.text[length - 1] == '\r') --length;
  line.length = length;
  return 0;
}

int skipLines(std::FILE* file, LineBuffer& line, long count) {
  for (long i = 0; i < count; ++i) {
    if (readLine(file, line)) return 1;
  }
  return 0;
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

// The count of a list: plain digits after blanks, ending the word. The rest of
// its line is left for the caller to drop.
int readCount(std::FILE* file, int& count) {
  int c = std::getc(file);
  while (c == ' ' || c == '\t') c = std::getc(file);
  if (c == EOF || !isDigit(static_cast<char>(c))) return 1;
  int value = 0;
  while (c != EOF && isDigit(static_cast<char>(c))) {
    if (value < kNumberCap) value = value * 10 + (c - '0');
    c = std::getc(file);
  }
  if (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') return 1;
  if (c != EOF) std::ungetc(c, file);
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

// The header line, the name line and the four number lines of an entry.
int readEntryTop(std::FILE* file, LineBuffer& line, SavedSet& set) {
  if (readLine(file, line) || !isHeader(line)) return 1;
  if (readLine(file, line)) return 1;
  keepText(set.name, line);
  struct NumberField {
    char* digits;
    size_t maxDigits;
    int high;
  };
  const NumberField fields[] = {
      {set.sizeXText, sizeof set.sizeXText - 1, kMaxSize},
      {set.sizeYText, sizeof set.sizeYText - 1, kMaxSize},
      {set.colsText, sizeof set.colsText - 1, kMaxSplit},
      {set.rowsText, sizeof set.rowsText - 1, kMaxSplit},
  };
  for (const NumberField& field : fields) {
    if (readLine(file, line) || readNumberLine(line, field.maxDigits, field.high, field.digits)) return 1;
  }
  return 0;
}

// A whole entry as the list shows it; the sequence and flags lines are skipped.
int readEntry(std::FILE* file, LineBuffer& line, SavedSet& set) {
  if (readEntryTop(file, line, set) || skipLines(file, line, 2) || readLine(file, line)) return 1;
  keepText(set.comment, line);
  return 0;
}

// Reads the header and count of the list and moves to the header line of entry k.
int seekEntry(std::FILE* file, LineBuffer& line, int k) {
  int count = 0;
  if (readLine(file, line) || !isHeader(line) || readCount(file, count)) return 1;
  if (k < 1 || k > count) return 1;
  // The rest of the count line; were it missing, so would be the entry.
  readLine(file, line);
  return skipLines(file, line, (k - 1) * kEntryLines);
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

// Exactly cellTotal flags of 0 or 1, into a new array.
int parseFlags(const LineBuffer& line, long cellTotal, int*& flags) {
  int* values = static_cast<int*>(std::malloc(static_cast<size_t>(cellTotal) * sizeof(int)));
  if (!values) return 1;
  if (parseNumbers(line, values, cellTotal, 1) != cellTotal) {
    std::free(values);
    return 1;
  }
  flags = values;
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

void writeLine(std::FILE* file, const LineBuffer& line) {
  std::fwrite(line.text, 1, line.length, file);
  std::fputc('\n', file);
}

void beginList(std::FILE* file, int count) {
  std::fprintf(file, "%s\n%d\n", kHeaderLine, count);
  writeSetupEntry(file);
}

// Closes the temporary list and, when it is complete and on disk, renames it
// over the list file, so a failure at any point leaves the old list.
int finishList(BufferedFile& temp, int result) {
  if (result == 0 && (std::fflush(temp.file) != 0 || std::ferror(temp.file) || fsync(fileno(temp.file)) != 0)) {
    result = 3;
  }
  if (closeBuffered(temp) != 0 && result == 0) result = 3;
  if (result == 0 && std::rename(kSetupListTempFileName, kSetupListFileName) != 0) result = 3;
  if (result != 0) std::remove(kSetupListTempFileName);
  return result;
}

int createList() {
  BufferedFile temp = openBuffered(kSetupListTempFileName, "w");
  if (!temp.file) return 3;
  beginList(temp.file, 1);
  return finishList(temp, 0);
}

// The new list goes to the sub file, which is left behind, and to the
// temporary file, which becomes the list; old is just past its count.
int rewriteList(std::FILE* old, LineBuffer& line, int count) {
  // The rest of the count line; a count that ends the file has none.
  readLine(old, line);
  const int newCount = count < kMaxSavedSets ? count + 1 : kMaxSavedSets;
  BufferedFile sub = openBuffered(kSetupListSubFileName, "w");
  if (!sub.file) return 3;
  BufferedFile temp = openBuffered(kSetupListTempFileName, "w");
  if (!temp.file) {
    closeBuffered(sub);
    return 3;
  }
  beginList(sub.file, newCount);
  beginList(temp.file, newCount);
  int result = 0;
  const long copyLines = (newCount - 1) * kEntryLines;
  for (long i = 0; i < copyLines && result == 0; ++i) {
    if (readLine(old, line)) {
      result = 3;
    } else {
      writeLine(sub.file, line);
      writeLine(temp.file, line);
    }
  }
  // A write that failed before the last flush shows only in the error indicator.
  if (std::ferror(sub.file) && result == 0) result = 3;
  if (closeBuffered(sub) != 0 && result == 0) result = 3;
  return finishList(temp, result);
}

}  // namespace

void writeSetupEntry(std::FILE* file) {
  const ImageEntry& sheet = *app.sheet;
  std::fprintf(file, "%s\n", kHeaderLine);
  writeTextLine(file, sheet.name, sizeof sheet.name);
  std::fprintf(file, "%d\n%d\n%d\n%d\n", sheet.sizeX, sheet.sizeY, app.cols, app.rows);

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

int saveSetup() {
  if (!app.sheet) return 3;
  BufferedFile old = openBuffered(kSetupListFileName, "r");
  if (!old.file) return errno == ENOENT ? createList() : 3;
  LineBuffer line;
  int count = 0;
  int result = 1;
  if (readLine(old.file, line) == 0 && isHeader(line) && readCount(old.file, count) == 0) {
    result = rewriteList(old.file, line, count);
  }
  closeBuffered(old);
  std::free(line.text);
  return result;
}

int readSetupEntry(std::FILE* file, SavedSet& set, int index) {
  LineBuffer line;
  SavedSet entry{};
  const int result = (index == 0 && readLine(file, line)) || readEntry(file, line, entry) ? 1 : 0;
  std::free(line.text);
  if (result == 0) set = entry;
  return result;
}

int readSetupList() {
  BufferedFile list = openBuffered(kSetupListFileName, "r");
  if (!list.file) return 1;
  LineBuffer line;
  int count = 0;
  int result = readLine(list.file, line) || !isHeader(line) || readCount(list.file, count) ? 1 : 0;
  std::free(line.text);
  if (count > kMaxSavedSets) count = kMaxSavedSets;
  SavedSet sets[kMaxSavedSets];
  for (int i = 0; i < count && result == 0; ++i) result = readSetupEntry(list.file, sets[i], i);
  closeBuffered(list);
  if (result != 0) return 1;
  for (int i = 0; i < count; ++i) app.savedSets[i] = sets[i];
  app.savedSetCount = count;
  return 0;
}

namespace {

// Entry k read whole and checked: its numbers, order and flags. An entry that
// fails here is refused as unreadable, when its row is chosen and again when it
// is applied (the file may have changed in between).
int readCheckedEntry(int k, SavedSet& entry, int* sequence, int& sequenceCount, int*& flags) {
  BufferedFile list = openBuffered(kSetupListFileName, "r");
  if (!list.file) return 1;
  std::FILE* const file = list.file;
  LineBuffer line;
  int result = seekEntry(file, line, k) || readEntryTop(file, line, entry) ? 1 : 0;
  if (result == 0) {
    const long cellTotal = std::atol(entry.colsText) * std::atol(entry.rowsText);
    result = readLine(file, line) || parseSequence(line, cellTotal, sequence, sequenceCount) ||
                     readLine(file, line) || parseFlags(line, cellTotal, flags) || readLine(file, line)
                 ? 1
                 : 0;
    if (result == 0) keepText(entry.comment, line);
  }
  closeBuffered(list);
  std::free(line.text);
  return result;
}

}  // namespace

int readChosenDetails(int k) {
  SavedSet entry{};
  int sequence[kSequenceSlots];
  int sequenceCount = 0;
  int* flags = nullptr;
  const int result = readCheckedEntry(k, entry, sequence, sequenceCount, flags);
  std::free(flags);
  if (result != 0) return 1;
  std::memcpy(app.chosenName, entry.name, sizeof app.chosenName);
  std::memcpy(app.chosenComment, entry.comment, sizeof app.chosenComment);
  app.chosenSizeX = std::atoi(entry.sizeXText);
  app.chosenSizeY = std::atoi(entry.sizeYText);
  app.chosenCols = std::atoi(entry.colsText);
  app.chosenRows = std::atoi(entry.rowsText);
  return 0;
}

int readChosenSetup(int k) {
  SavedSet entry{};
  int sequence[kSequenceSlots];
  int sequenceCount = 0;
  int* flags = nullptr;
  // Its split must still be the chosen one.
  const int result = readCheckedEntry(k, entry, sequence, sequenceCount, flags) ||
                             std::atoi(entry.colsText) != app.chosenCols || std::atoi(entry.rowsText) != app.chosenRows
                         ? 1
                         : 0;
  if (result != 0) {
    std::free(flags);
    return 1;
  }
  app.cols = app.chosenCols;
  app.rows = app.chosenRows;
  std::memcpy(app.sequence, sequence, sizeof sequence);
  app.sequenceCount = sequenceCount;
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = flags;
  app.loadedCellFlagCount = app.cols * app.rows;
  return 0;
}
