// A worker thread's priority on Linux, where a thread has a nice value of its
// own: raising it (always allowed) leaves the processor to the frame loop.
#include <sys/resource.h>
#include <unistd.h>

#include "kit/kit.h"

namespace {
constexpr int kWorkerNice = 10;
}

void kitYieldToFrameLoop() { static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice)); }
