/*
 * Writes the bytes to a temporary file, hands the opened file to the reader and copies the decoded
 * picture, so that the result does not depend on the reader's pixel block.
 */
#include "support/reader_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"

Decoded decodeBytesWith(bool (*reader)(std::FILE*, DecodedImage&), const std::string& bytes) {
  TempDir dir;
  const std::string path = dir.file("image");
  writeFile(path, bytes);
  Decoded result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return result;
  }
  DecodedImage image;
  result.ok = reader(file, image);
  std::fclose(file);
  if (result.ok) {
    result.width = image.width;
    result.height = image.height;
    // Copied before the block is released; the cast makes the multiplication run in size_t.
    result.pixels.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height);
    releasePixels(image.pixels, image.width, image.height);
  } else {
    EXPECT_EQ(image.pixels, nullptr);
  }
  return result;
}
