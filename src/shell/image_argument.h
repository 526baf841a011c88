// An image file named on the command line.
#pragma once

// When the file cannot be read (missing, a folder, a pipe or device, no
// permission), says so on standard error in one line naming the path and the
// reason; the drop screen still refuses it as it refuses such a drop. Looked
// at without waiting: a named pipe is never opened.
void reportUnreadableImage(const char* path);
