#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/readers/image_readers.h"

namespace {

// Only regular files are read: opening a named pipe waits for a writer for
// good, and a device may never end. The name is checked, opened without
// waiting, and what was opened is checked again, as the name may have been
// replaced in between.
std::FILE* openRegularFile(const char* path) {
  struct stat named {};
  if (stat(path, &named) != 0 || !S_ISREG(named.st_mode)) return nullptr;
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat opened {};
  std::FILE* file = nullptr;
  if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode)) file = fdopen(descriptor, "rb");
  if (!file) close(descriptor);
  return file;
}

}  // namespace

bool imageSizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// calloc: the block comes zeroed from the allocator, so pages a reader never
// writes cost no memory.
std::uint32_t* allocatePixels(long long width, long long height) {
  if (!imageSizeAllowed(width, height)) return nullptr;
  return static_cast<std::uint32_t*>(std::calloc(static_cast<size_t>(width * height), 4));
}

bool decodeImageFile(const char* path, DecodedImage& out) {
  std::FILE* file = openRegularFile(path);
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
