/*
 * Prints one line on standard error when checkRegularFile refuses the path, otherwise nothing.
 */
#include "shell/image_argument.h"

#include <cstdio>

#include "kit/files.h"

void reportUnreadableImage(const char* path) {
  const Status readable = checkRegularFile(path);
  if (!readable.ok()) std::fprintf(stderr, "kavrin: cannot read %s\n", readable.reason().c_str());
}
