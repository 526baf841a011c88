// libFuzzer target for the TGA reader alone. Each input is read from memory
// as a file.
#include <cstdint>
#include <cstdio>

#include "consume_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // a memory file cannot be empty
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  DecodedImage image;
  const bool decoded = readTga(file, image);
  std::fclose(file);
  if (decoded) consumeImage(image);
  return 0;
}
