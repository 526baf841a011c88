#include "kit/process.h"

#include <sys/stat.h>

// The arguments are the bytes the caller gave, file names among them, and the
// streams write bytes unchanged: there is nothing to take over.
void kitTakeProcess(int&, char**&) {
#ifdef __EMSCRIPTEN__
  // A web page's file system starts with every permission masked off, so a
  // file made with the allowed mode could not be opened again: new files get
  // the permissions a desktop's usual mask gives.
  umask(022);
#endif
}
