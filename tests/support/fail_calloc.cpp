// Preloaded into kavrin by tests that need one allocation to fail, as it would
// without memory. KAVRIN_FAIL_CALLOC="COUNT SIZE SKIP": calloc(COUNT, SIZE)
// succeeds SKIP times, then fails every time. Everything else passes through
// to the allocator in use (the sanitizer's where there is one). It announces
// itself and each refusal through the marker file (preload_marker.h).
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "support/preload_marker.h"

extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __interceptor_calloc(std::size_t count, std::size_t size) __attribute__((weak));

namespace {

struct FailingCall {
  bool read = false;
  unsigned long long count = 0;
  unsigned long long size = 0;
  long long skip = 0;
};
FailingCall failing;

void readSetting() {
  failing.read = true;
  const char* setting = std::getenv("KAVRIN_FAIL_CALLOC");
  if (!setting) return;
  char* end = nullptr;
  failing.count = std::strtoull(setting, &end, 10);
  failing.size = std::strtoull(end, &end, 10);
  failing.skip = std::strtoll(end, &end, 10);
}

__attribute__((constructor)) void announce() { preloadMarker("fail_calloc: loaded"); }

}  // namespace

extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (!failing.read) readSetting();
  if (failing.count != 0 && count == failing.count && size == failing.size) {
    if (failing.skip == 0) {
      preloadMarker("fail_calloc: fault calloc refused");
      errno = ENOMEM;
      return nullptr;
    }
    --failing.skip;
  }
  return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}
