// Bytes read back through one of the image readers that take a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/readers/image_readers.h"

struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The bytes written to a file and read by `reader` (readTga, readDds); a
// refusal must leave no block behind, which fails the test.
Decoded decodeBytesWith(bool (*reader)(std::FILE*, DecodedImage&), const std::string& bytes);
