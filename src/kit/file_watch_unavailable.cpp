// The file watch where the system offers none the kit uses: every watch is
// refused, and callers tell a finished file by looking at it.
#include <string>

#include "kit/file_watch.h"

Status watchFile(const char* path) {
  return Status::failure(std::string(path) + ": files cannot be watched on this system");
}

void stopWatchingFile() {}

bool watchedFileCompleted() { return false; }
