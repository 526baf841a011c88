// An image file named on the command line.
#pragma once

// Why the file cannot be read (missing, a folder, a pipe or device, no
// permission), or null when it can. Looked at without waiting: a named pipe
// is never opened.
const char* unreadableFileReason(const char* path);

// When the file cannot be read, says so on standard error in one line naming
// the path and the reason; the drop screen still refuses it as it refuses such
// a drop.
void reportUnreadableImage(const char* path);
