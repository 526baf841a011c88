// Watching a file's name for the moment its writer is done with it: the
// writer closed it after writing, another file was moved onto the name, or
// only its details (mode, owner, times) were set, which no writer does midway.
// One file is watched at a time, through its folder, so that a file put in the
// name's place (renamed over it, deleted and made again) is seen as well.
//
// Where the system offers no such watch, or the folder cannot be watched (some
// network file systems), watchFile says so and no completion is ever heard: the
// caller then tells a finished file by looking at it alone.
#pragma once

#include "kit/status.h"

// Starts watching path; the file watched before is watched no more.
Status watchFile(const char* path);
void stopWatchingFile();
// Whether the watched name's newest news, since the last call, is that the
// file under it is complete; a completion followed by a new file, a removal
// or a move away is no longer one. Reads what waits without blocking.
bool watchedFileCompleted();
