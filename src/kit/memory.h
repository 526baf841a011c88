// Hints to the system about memory the program holds.
#pragma once

#include <cstddef>
#include <cstdlib>

// Frees a block of the C heap: the deleter of a std::unique_ptr that holds one.
struct FreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};

// The size of a huge page, the unit of the large blocks below.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// A block of bytes (a whole number of huge pages) that starts on a huge
// page's boundary and is advised to be backed by huge pages; null when out of
// memory. It is given back with kitFreeLargeBlock alone, with the same bytes.
// Where the system maps memory apart from the heap, it does so for the block,
// so that freeing it gives its pages back at once, however the heap stands.
void* kitAllocateLargeBlock(std::size_t bytes);
void kitFreeLargeBlock(void* block, std::size_t bytes);
// A zeroed block for an image's pixels, which its decoder writes whole; null
// when out of memory. It is given back with kitFreePixelBlock alone, with the
// same bytes. Where the system has huge pages, a block of a huge page or more
// is a large block of whole huge pages: begun off a huge page's boundary, as
// the heap places it, most of it took a fault per small page, which cost a
// sheet's export more than inflating its pixels did.
void* kitAllocatePixelBlock(std::size_t bytes);
void kitFreePixelBlock(void* block, std::size_t bytes);
