// In a web page the working folder lives in memory: the page is told of each
// file saved, and keeps the list in the browser's storage.
#include <emscripten.h>

#include "kit/files_system.h"

void announceSaved(const char* path) {
  EM_ASM({ Module.kavrinSaved(UTF8ToString($0)); }, path);
}
