// Preloaded into kavrin by tests of a system that refuses the program new
// threads (the user's limit of processes reached, no memory): every
// pthread_create fails with EAGAIN, as it then does, and std::thread throws.
// It announces itself and each refusal through the marker file (preload_marker.h).
#include <cerrno>

#include "support/preload_marker.h"

namespace {

__attribute__((constructor)) void announce() { preloadMarker("refuse_threads: loaded"); }

}  // namespace

// pthread.h is left out: its declaration carries C++ exception specifications
// of its own. The types stand for pthread_t and pthread_attr_t, which this never touches.
extern "C" int pthread_create(void*, const void*, void* (*)(void*), void*) {
  preloadMarker("refuse_threads: fault thread refused");
  return EAGAIN;
}
