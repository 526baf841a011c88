#include "app/image_argument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* unreadableFileReason(const char* path) {
  // Looked at before opening: opening a named pipe would wait for a writer,
  // and a folder opens like a file.
  struct stat info {};
  if (stat(path, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  return nullptr;
}

void reportUnreadableImage(const char* path) {
  const char* reason = unreadableFileReason(path);
  if (reason) std::fprintf(stderr, "kavrin: cannot read %s: %s\n", path, reason);
}
