// The window's icon as PNG bytes, generated at build time from the desktop icon.
#pragma once

#include <cstddef>

extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;
