// Where one thread's priority cannot be set apart from the process's, worker
// threads run as the frame loop does.
#include "kit/kit.h"

void kitYieldToFrameLoop() {}
