// The ARGB layout: "BGRA", a channel depth of 8 or 16, width and height as signed little-endian ints, then the pixels from
// the top row down, blue, green, red, alpha per pixel.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

bool readArgb(std::FILE* file, DecodedImage& out) {
  unsigned char header[16];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  if (std::memcmp(header, "BGRA", 4) != 0) return false;
  // The depth is four bytes of the same value, one per channel; a writer that
  // stored it as one little-endian int is read as well.
  int depth = header[4];
  bool perChannel = header[5] == depth && header[6] == depth && header[7] == depth;
  bool asInt = header[5] == 0 && header[6] == 0 && header[7] == 0;
  if ((depth != 8 && depth != 16) || !(perChannel || asInt)) return false;
  long long width = static_cast<std::int32_t>(le32(header + 8));
  long long height = static_cast<std::int32_t>(le32(header + 12));
  if (!imageSizeAllowed(width, height)) return false;
  const long long bytesPerPixel = depth == 8 ? 4 : 8;

  // The file must hold every pixel the header announces.
  long long start = std::ftell(file);
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  long long available = std::ftell(file) - start;
  if (available < width * height * bytesPerPixel || std::fseek(file, start, SEEK_SET) != 0) return false;

  std::uint32_t* pixels = allocatePixels(width, height);
  if (!pixels) return false;
  if (depth == 8) {
    // B, G, R, A bytes are 0xAARRGGBB in memory already.
    if (std::fread(pixels, 4, static_cast<size_t>(width * height), file) != static_cast<size_t>(width * height)) {
      releasePixels(pixels, width, height);
      return false;
    }
  } else {
    std::vector<unsigned char> row(static_cast<size_t>(width) * 8);
    for (long long y = 0; y < height; ++y) {
      if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
        releasePixels(pixels, width, height);
        return false;
      }
      std::uint32_t* target = pixels + y * width;
      for (long long x = 0; x < width; ++x) {
        const unsigned char* p = row.data() + x * 8;  // only the high byte of each channel counts
        target[x] = static_cast<std::uint32_t>(p[1]) | p[3] << 8 | p[5] << 16 | static_cast<std::uint32_t>(p[7]) << 24;
      }
    }
  }
  out.pixels = pixels;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}
