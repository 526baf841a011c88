// The image named on the command line.
#pragma once

// When the file cannot be read (missing, a folder, a pipe or device, no
// permission), says so on standard error in one line naming the path and the
// reason; the drop screen still refuses it as it refuses such a drop. 0 when
// it can be read, else -1.
int reportUnreadableImage(const char* path);
