#include "kit/memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void kitAdviseHugePages(void* block, std::size_t bytes) {
#if defined(__linux__)
  // madvise takes whole pages: the advice starts at the block's first page boundary.
  const std::uintptr_t pageSize = 4096;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + pageSize - 1) & ~(pageSize - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  static_cast<void>(block);
  static_cast<void>(bytes);
#endif
}
