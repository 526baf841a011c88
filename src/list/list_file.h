// The saved-setup list's file: read line by line with a large buffer (its
// lines run to megabytes), and saved whole or not at all through the kit's
// file door. What the lines say is saved_entry.h's.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "kit/files.h"
#include "kit/memory.h"
#include "kit/status.h"

using HeapBytes = std::unique_ptr<char, FreeMemory>;

// A list file open for reading; closed, its buffer freed, when it goes.
class ReadListFile {
 public:
  ReadListFile() = default;
  ReadListFile(const ReadListFile&) = delete;
  ReadListFile& operator=(const ReadListFile&) = delete;
  ~ReadListFile() { close(); }
  Status open(const char* path);
  // Windows refuses to rename over a file that is open, whoever opened it.
  void close();
  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
  HeapBytes buffer_;
};

// A list file written from its start (the sub file); its lines end as the
// system's text files' lines do. finish says whether everything reached it.
class WrittenListFile {
 public:
  WrittenListFile() = default;
  WrittenListFile(const WrittenListFile&) = delete;
  WrittenListFile& operator=(const WrittenListFile&) = delete;
  ~WrittenListFile() { static_cast<void>(finish()); }
  Status open(const char* path);
  Status finish();
  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  HeapBytes buffer_;
};

// A new list while it is written: under a temporary name beside the list, and
// in the list's place only once complete and on the disk. Given up, the list
// as it was, unless finished.
class NewListFile {
 public:
  NewListFile() = default;
  NewListFile(const NewListFile&) = delete;
  NewListFile& operator=(const NewListFile&) = delete;
  ~NewListFile() { giveUp(); }
  Status begin(const char* path, const char* tempPrefix);
  // Puts the new list in the list's place once it reaches the disk whole.
  Status finish();
  void giveUp();
  bool begun() const { return save_.file != nullptr; }
  std::FILE* file() const { return save_.file; }

 private:
  FileSave save_;
  HeapBytes buffer_;
};

// The lock every save of a list holds from reading the list to renaming the
// new one over it, so that programs saving at once take turns; let go when it goes.
class ListLock {
 public:
  ListLock() = default;
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
  ~ListLock() {
    if (held_) unlockFile(lock_);
  }
  Status take(const char* lockPath, int waitMilliseconds, KeepWaiting keepWaiting) {
    const Status taken = lockFileExclusive(lockPath, waitMilliseconds, lock_, keepWaiting);
    held_ = taken.ok();
    return taken;
  }

 private:
  FileLock lock_;
  bool held_ = false;
};

enum class LineRead { Taken, NoneLeft, TooLong };

// Reads a list line by line, each without its line end (LF or CR LF); while a
// save copies, every line read is also written to the copies, and kept in
// capture when it is set. A line longer than any of a list, or one there is no
// memory for, is TooLong.
class ListLineReader {
 public:
  explicit ListLineReader(std::FILE* file) : file_(file) {}
  LineRead next();
  // Passes count lines; false when one is missing or too long.
  bool skip(long count);
  std::string_view line() const { return {text_.get(), length_}; }
  bool atEnd() const { return std::feof(file_) != 0; }
  // The count after the list's header line: a decimal number after any white
  // space (line ends too), with an optional sign; what follows it on its line
  // is left for the next line read. A negative count is no count.
  bool readCount(int& count);

  std::FILE* copies[2] = {};
  int copyCount = 0;
  std::string* capture = nullptr;

 private:
  bool makeRoom(size_t needed);
  LineRead readLine();

  std::FILE* file_;
  HeapBytes text_;
  size_t capacity_ = 0;
  size_t length_ = 0;
};
