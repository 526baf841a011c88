// Saved files stay where they are saved: no one else is told.
#include "kit/files_system.h"

void announceSaved(const char*) {}
