#include "kit/threads.h"

// A page has threads only when served with cross-origin isolation, which a
// page put up anywhere cannot count on: the web build has none, and every
// caller does its work itself.
bool startThread(std::thread&, void (*)(void*), void*) { return false; }
