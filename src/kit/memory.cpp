#include "kit/memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#include <malloc.h>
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

namespace {
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
}

void* kitAllocateLargeBlock(std::size_t bytes) {
#if defined(_WIN32)
  void* block = _aligned_malloc(bytes, kHugePageBytes);
#else
  void* block = std::aligned_alloc(kHugePageBytes, bytes);
#endif
  if (block) kitAdviseHugePages(block, bytes);
  return block;
}

void kitFreeLargeBlock(void* block) {
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}
