#include "kit/memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

namespace {

bool inLargeBlock(std::size_t pixelBytes) {
#if defined(__linux__)
  return pixelBytes >= kHugePageBytes;
#else
  static_cast<void>(pixelBytes);
  return false;
#endif
}

std::size_t wholeHugePages(std::size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

}  // namespace

void* kitAllocateLargeBlock(std::size_t bytes) {
#if defined(__linux__)
  // A huge page more than asked for, less the slack before the first boundary
  // in it and after the block.
  void* mapped = mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(std::uintptr_t{kHugePageBytes} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t tail = start + kHugePageBytes - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* block = reinterpret_cast<void*>(aligned);
  // A hint only: where the system keeps no huge pages, small ones back the block.
  madvise(block, bytes, MADV_HUGEPAGE);
#elif defined(_WIN32)
  void* block = _aligned_malloc(bytes, kHugePageBytes);
#else
  void* block = std::aligned_alloc(kHugePageBytes, bytes);
#endif
  return block;
}

// A large block is mapped afresh, so it comes zeroed.
void* kitAllocatePixelBlock(std::size_t bytes) {
  return inLargeBlock(bytes) ? kitAllocateLargeBlock(wholeHugePages(bytes)) : std::calloc(bytes, 1);
}

void kitFreePixelBlock(void* block, std::size_t bytes) {
  if (inLargeBlock(bytes)) {
    kitFreeLargeBlock(block, wholeHugePages(bytes));
  } else {
    std::free(block);
  }
}

void kitFreeLargeBlock(void* block, std::size_t bytes) {
#if defined(__linux__)
  if (block) munmap(block, bytes);
#elif defined(_WIN32)
  static_cast<void>(bytes);
  _aligned_free(block);
#else
  static_cast<void>(bytes);
  std::free(block);
#endif
}
