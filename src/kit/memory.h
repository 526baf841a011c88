// Hints to the system about memory the program holds.
#pragma once

#include <cstddef>

// Asks for the whole pages of a block to be backed by huge pages, where the
// system has them; a hint only, and nothing at all where it has not.
void kitAdviseHugePages(void* block, std::size_t bytes);
