// What every image fuzz target does with a decoded image: reads every pixel,
// so that a block smaller than the size it announces shows up, then frees it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kit/readers/image_readers.h"

inline void consumeImage(DecodedImage& image) {
  std::uint32_t sum = 0;
  for (long long i = 0; i < static_cast<long long>(image.width) * image.height; ++i) sum += image.pixels[i];
  volatile std::uint32_t sink = sum;
  (void)sink;
  releasePixels(image.pixels, image.width, image.height);
}
