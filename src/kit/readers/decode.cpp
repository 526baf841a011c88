#include <cstdlib>

#include "kit/readers/image_readers.h"

bool imageSizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

std::uint32_t* allocatePixels(long long width, long long height) {
  if (!imageSizeAllowed(width, height)) return nullptr;
  return static_cast<std::uint32_t*>(std::malloc(static_cast<size_t>(width * height) * 4));
}

bool decodeImageFile(const char* path, DecodedImage& out) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  using Reader = bool (*)(std::FILE*, DecodedImage&);
  const Reader readers[] = {readBmp, readJpeg, readPng, readArgb, readTga, readDds};
  bool decoded = false;
  for (Reader reader : readers) {
    if (std::fseek(file, 0, SEEK_SET) != 0) break;
    DecodedImage image;
    if (reader(file, image)) {
      out = image;
      decoded = true;
      break;
    }
  }
  std::fclose(file);
  return decoded;
}
