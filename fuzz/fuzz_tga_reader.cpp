// libFuzzer target for the TGA reader alone. Each input is read from memory
// as a file; a decoded image has every pixel touched, so that a block smaller
// than the size it announces shows up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kit/readers/image_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // a memory file cannot be empty
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  DecodedImage image;
  const bool decoded = readTga(file, image);
  std::fclose(file);
  if (!decoded) return 0;
  std::uint32_t sum = 0;
  for (long long i = 0; i < static_cast<long long>(image.width) * image.height; ++i) sum += image.pixels[i];
  volatile std::uint32_t sink = sum;
  (void)sink;
  std::free(image.pixels);
  return 0;
}
