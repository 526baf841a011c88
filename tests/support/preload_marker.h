// How a fault library preloaded into kavrin tells the test it took effect: it
// appends lines to the file named by KAVRIN_PRELOAD_MARKER, "NAME: loaded" when
// it is loaded and "NAME: fault WHAT" for each fault it makes. A test whose
// library is missing from the file ran without its fault and fails.
// Plain system calls: the libraries replace stdio and calloc themselves.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

inline void preloadMarker(const char* line) {
  const char* path = std::getenv("KAVRIN_PRELOAD_MARKER");
  if (!path) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const size_t length = std::strlen(line);
  const bool whole = write(fd, line, length) == static_cast<ssize_t>(length) && write(fd, "\n", 1) == 1;
  static_cast<void>(whole);  // a marker that could not be written shows as a missing one
  close(fd);
}
