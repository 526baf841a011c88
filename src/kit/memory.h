// Hints to the system about memory the program holds.
#pragma once

#include <cstddef>

// Asks for the whole pages of a block to be backed by huge pages, where the
// system has them; a hint only, and nothing at all where it has not.
void kitAdviseHugePages(void* block, std::size_t bytes);
// A block of bytes (a whole number of huge pages) that starts on a huge
// page's boundary and is advised to be backed by huge pages; null when out of
// memory. It is given back with kitFreeLargeBlock alone.
void* kitAllocateLargeBlock(std::size_t bytes);
void kitFreeLargeBlock(void* block);
