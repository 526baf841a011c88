#include "app/image_argument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int reportUnreadableImage(const char* path) {
  // Looked at without opening first: opening a named pipe would wait for a
  // writer, and a folder opens like a file.
  struct stat info {};
  const char* reason = nullptr;
  if (stat(path, &info) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
  } else {
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
      reason = std::strerror(errno);
    } else {
      close(descriptor);
      return 0;
    }
  }
  std::fprintf(stderr, "kavrin: cannot read %s: %s\n", path, reason);
  return -1;
}
