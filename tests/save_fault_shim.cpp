// Loaded into kavrin with LD_PRELOAD by the save fault tests: makes the nth
// write to a list file, the nth fsync of a file, the nth rename or the nth
// fsync of a folder fail as a full or failing disk would, and counts them all.
//   KAVRIN_FAULT=write|fsync|rename|folder-fsync  KAVRIN_FAULT_AT=n  (none: nothing fails)
//   KAVRIN_FAULT_COUNTS=path  the counts "writes fsyncs renames folder-fsyncs" at exit
// A write is any stdio output call on a stream opened for writing under a
// name beginning with "Kavrin~animation_mode~"; a failed one sets the stream's
// error indicator, as stdio does when the disk refuses. It announces itself and
// each fault it makes through the marker file (support/preload_marker.h).
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/preload_marker.h"

namespace {

int counts[4];  // writes, fsyncs, renames, folder fsyncs
std::FILE* listStreams[4];

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Counts one call of the kind; true when it is the one to fail.
bool failsNow(int kind, const char* name) {
  const int n = ++counts[kind];
  const char* fault = std::getenv("KAVRIN_FAULT");
  const char* at = std::getenv("KAVRIN_FAULT_AT");
  if (!fault || !at || std::strcmp(fault, name) != 0 || std::atoi(at) != n) return false;
  preloadMarker(("save_fault_shim: fault " + std::string(name) + " " + std::to_string(n)).c_str());
  return true;
}

bool isListStream(std::FILE* stream) {
  for (std::FILE* listed : listStreams) {
    if (listed && listed == stream) return true;
  }
  return false;
}

// A write to a list stream that is to fail: the stream is marked as stdio marks it.
bool writeFails(std::FILE* stream) {
  if (!isListStream(stream) || !failsNow(0, "write")) return false;
  stream->_flags |= _IO_ERR_SEEN;
  errno = ENOSPC;
  return true;
}

__attribute__((constructor)) void announce() { preloadMarker("save_fault_shim: loaded"); }

__attribute__((destructor)) void reportCounts() {
  const char* path = std::getenv("KAVRIN_FAULT_COUNTS");
  if (!path) return;
  if (std::FILE* out = real<std::FILE* (*)(const char*, const char*)>("fopen")(path, "w")) {
    real<int (*)(std::FILE*, const char*, ...)>("fprintf")(out, "%d %d %d %d\n", counts[0], counts[1], counts[2],
                                                 counts[3]);
    real<int (*)(std::FILE*)>("fclose")(out);
  }
}

}  // namespace

extern "C" {

std::FILE* fopen(const char* path, const char* mode) {
  std::FILE* stream = real<std::FILE* (*)(const char*, const char*)>("fopen")(path, mode);
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  if (stream && std::strncmp(base, "Kavrin~animation_mode~", 22) == 0 && std::strpbrk(mode, "wa")) {
    for (std::FILE*& slot : listStreams) {
      if (!slot) {
        slot = stream;
        break;
      }
    }
  }
  return stream;
}

int fclose(std::FILE* stream) {
  const bool fails = writeFails(stream);  // the last buffered bytes go out here
  for (std::FILE*& slot : listStreams) {
    if (slot == stream) slot = nullptr;
  }
  const int result = real<int (*)(std::FILE*)>("fclose")(stream);
  return fails ? EOF : result;
}

size_t fwrite(const void* data, size_t size, size_t count, std::FILE* stream) {
  if (writeFails(stream)) return 0;
  return real<size_t (*)(const void*, size_t, size_t, std::FILE*)>("fwrite")(data, size, count, stream);
}

int fputc(int c, std::FILE* stream) {
  if (writeFails(stream)) return EOF;
  return real<int (*)(int, std::FILE*)>("fputc")(c, stream);
}

int fputs(const char* text, std::FILE* stream) {
  if (writeFails(stream)) return EOF;
  return real<int (*)(const char*, std::FILE*)>("fputs")(text, stream);
}

int vfprintf(std::FILE* stream, const char* format, va_list arguments) {
  if (writeFails(stream)) return -1;
  return real<int (*)(std::FILE*, const char*, va_list)>("vfprintf")(stream, format, arguments);
}

int fprintf(std::FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vfprintf(stream, format, arguments);
  va_end(arguments);
  return result;
}

int fflush(std::FILE* stream) {
  if (stream && writeFails(stream)) return EOF;
  return real<int (*)(std::FILE*)>("fflush")(stream);
}

int fsync(int fd) {
  struct stat info {};
  const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  if (folder ? failsNow(3, "folder-fsync") : failsNow(1, "fsync")) {
    errno = EIO;
    return -1;
  }
  return real<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
  if (failsNow(2, "rename")) {
    errno = EIO;
    return -1;
  }
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}

}  // extern "C"
