#include "list/list_file.h"

#include <cstdlib>
#include <cstring>

#include "model/grid_geometry.h"

namespace {

constexpr size_t kFileBufferBytes = 1 << 20;
// Counts stop growing here while parsed, so a long run of digits cannot
// overflow; every valid count is far below.
constexpr int kCountCap = 100000000;
// The longest line a list holds: the flags of the largest split, and a
// carriage return. A longer line marks the list damaged and is not read on.
constexpr size_t kLongestLine = size_t{kMaxSplit} * kMaxSplit * 2;
// Room for that line, its line feed and fgets's terminating zero.
constexpr size_t kLineRoom = kLongestLine + 2;

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Gives an opened file the large buffer; without the memory the default
// buffer does as well, only slower.
HeapBytes giveLargeBuffer(std::FILE* file) {
  HeapBytes buffer(static_cast<char*>(std::malloc(kFileBufferBytes)));
  if (buffer) std::setvbuf(file, buffer.get(), _IOFBF, kFileBufferBytes);
  return buffer;
}

// A list is a text file that people open in their editors: its lines end as
// the system's text files' lines do. Its readers take either line end.
HeapBytes beginListFile(std::FILE* file) {
  writeSystemLineEnds(file);
  return giveLargeBuffer(file);
}

void writeLine(std::FILE* file, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
}

}  // namespace

Status ReadListFile::open(const char* path) {
  const Status opened = openForReading(path, file_);
  if (opened.ok()) buffer_ = giveLargeBuffer(file_);
  return opened;
}

void ReadListFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  buffer_.reset();
}

Status WrittenListFile::open(const char* path) {
  path_ = path;
  const Status opened = openForWriting(path, file_);
  if (opened.ok()) buffer_ = beginListFile(file_);
  return opened;
}

// A write that failed on the way shows here.
Status WrittenListFile::finish() {
  if (!file_) return Status::success();
  const Status closed = closeWrittenFile(file_, path_.c_str());
  file_ = nullptr;
  buffer_.reset();
  return closed;
}

Status NewListFile::begin(const char* path, const char* tempPrefix) {
  const Status begun = beginPrefixedSave(path, tempPrefix, save_);
  if (begun.ok()) buffer_ = beginListFile(save_.file);
  return begun;
}

Status NewListFile::finish() {
  const Status finished = finishSave(save_);
  save_.file = nullptr;
  buffer_.reset();
  return finished;
}

void NewListFile::giveUp() {
  if (save_.file) abandonSave(save_);
  save_.file = nullptr;
  buffer_.reset();
}

bool ListLineReader::makeRoom(size_t needed) {
  if (needed <= capacity_) return true;
  size_t grown = capacity_ < 256 ? 256 : capacity_ * 2;
  if (grown < needed) grown = needed;
  if (grown > kLineRoom) grown = kLineRoom;
  char* text = static_cast<char*>(std::realloc(text_.get(), grown));
  if (!text) return false;
  static_cast<void>(text_.release());
  text_.reset(text);
  capacity_ = grown;
  return true;
}

// A line ended by LF, CRLF or the end of the file.
//
// fgets does the scanning, in pieces of growing size. It does not say how much
// it read, and a line may hold zero bytes, so each piece is first filled with
// line feeds: the first line feed after the read bytes then follows the
// terminating zero, while a line feed that was read is followed by it.
LineRead ListLineReader::readLine() {
  size_t length = 0;
  size_t piece = 256;
  for (;;) {
    if (piece > kLineRoom - length) piece = kLineRoom - length;
    if (piece < 2 || !makeRoom(length + piece)) return LineRead::TooLong;
    char* const region = text_.get() + length;
    std::memset(region, '\n', piece);
    if (!std::fgets(region, static_cast<int>(piece), file_)) {
      if (length == 0) return LineRead::NoneLeft;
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
  if (length > 0 && text_.get()[length - 1] == '\r') --length;
  length_ = length;
  return LineRead::Taken;
}

LineRead ListLineReader::next() {
  const LineRead read = readLine();
  if (read == LineRead::Taken) {
    for (int i = 0; i < copyCount; ++i) writeLine(copies[i], line());
    if (capture) capture->append(line()).push_back('\n');
  }
  return read;
}

bool ListLineReader::skip(long count) {
  for (long i = 0; i < count; ++i) {
    if (next() != LineRead::Taken) return false;
  }
  return true;
}

bool ListLineReader::readCount(int& count) {
  int c = std::getc(file_);
  while (isWhiteSpace(c)) c = std::getc(file_);
  const bool negative = c == '-';
  if (c == '+' || c == '-') c = std::getc(file_);
  if (!isDigit(c)) return false;
  int value = 0;
  for (; isDigit(c); c = std::getc(file_)) {
    if (value < kCountCap) value = value * 10 + (c - '0');
  }
  if (c != EOF) std::ungetc(c, file_);
  if (negative && value != 0) return false;
  count = value;
  return true;
}
