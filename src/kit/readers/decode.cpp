#include <cstdlib>

#include "kit/files.h"
#include "kit/memory.h"
#include "kit/readers/image_readers.h"

bool imageSizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// calloc: the block comes zeroed from the allocator, so pages a reader never
// writes cost no memory. A large block is asked to be kept in huge pages: the
// reader writes it all, and a fault per small page would cost more than
// decoding them.
std::uint32_t* allocatePixels(long long width, long long height) {
  if (!imageSizeAllowed(width, height)) return nullptr;
  const size_t bytes = static_cast<size_t>(width * height) * 4;
  return static_cast<std::uint32_t*>(kitAllocatePixelBlock(bytes));
}

void releasePixels(std::uint32_t* pixels, long long width, long long height) {
  kitFreePixelBlock(pixels, static_cast<size_t>(width * height) * 4);
}

bool decodeImageFile(const char* path, DecodedImage& out) {
  // Only regular files are read: a named pipe would wait for a writer for
  // good, and a device may never end.
  std::FILE* file = nullptr;
  if (!openRegularFile(path, file).ok()) return false;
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
