#include "kit/process.h"

// The arguments are the bytes the caller gave, file names among them, and the
// streams write bytes unchanged: there is nothing to take over.
void kitTakeProcess(int&, char**&) {}
