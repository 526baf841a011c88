// libFuzzer target for the image readers. The readers take files, not memory,
// so each input goes through one temporary file, as the program's own images do.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "consume_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kavrin-fuzz-" + std::to_string(getpid()) + ".img";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  bool written = std::fwrite(data, 1, size, file) == size;
  DecodedImage image;
  // libFuzzer leaves without running exit handlers, so the file goes after every input.
  bool decoded = std::fclose(file) == 0 && written && decodeImageFile(path.c_str(), image);
  std::remove(path.c_str());
  if (decoded) consumeImage(image);
  return 0;
}
