// Hints to the system about memory the program holds.
#pragma once

#include <cstddef>

// Asks for the whole pages of a block to be backed by huge pages, where the
// system has them; a hint only, and nothing at all where it has not.
void kitAdviseHugePages(void* block, std::size_t bytes);
// The size of a huge page, the unit of the large blocks below.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// A block of bytes (a whole number of huge pages) that starts on a huge
// page's boundary and is advised to be backed by huge pages; null when out of
// memory. It is given back with kitFreeLargeBlock alone, with the same bytes.
// Where the system maps memory apart from the heap, it does so for the block,
// so that freeing it gives its pages back at once, however the heap stands.
void* kitAllocateLargeBlock(std::size_t bytes);
void kitFreeLargeBlock(void* block, std::size_t bytes);
