#include "app/image_argument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

int reportUnreadableImage(const char* path) {
  std::error_code error;
  // A folder opens for reading like a file; only reading it would fail.
  int reason = std::filesystem::is_directory(path, error) ? EISDIR : 0;
  if (reason == 0) {
    if (FILE* file = std::fopen(path, "rb")) {
      std::fclose(file);
      return 0;
    }
    reason = errno;
  }
  std::fprintf(stderr, "kavrin: cannot read %s: %s\n", path, std::strerror(reason));
  return -1;
}
