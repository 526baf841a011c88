// TGA comes through SDL_image's reader. Its header is checked here first, so
// that a file claiming a huge image is refused before SDL allocates.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

namespace {

// SDL's TGA reader does not notice a file that ends early; the pixel data is
// walked here first (run-length packets included) to see that all of it is there.
bool tgaDataComplete(std::FILE* file, const unsigned char* header) {
  // Held as long long because the largest header sizes, 65535 by 65535, multiply to 4294836225,
  // more than a 32-bit int holds.
  const long long width = le16(header + 12);
  const long long height = le16(header + 14);
  const int pixelBytes = (header[16] + 7) / 8;
  // Entry bits round up to whole bytes: 256 entries of 24 bits take 768 bytes, of 15 bits 512.
  const long long mapBytes = header[1] ? static_cast<long long>(le16(header + 5)) * ((header[7] + 7) / 8) : 0;
  const long long dataStart = 18 + header[0] + mapBytes;
  const long long pixels = width * height;
  const long long size = fileSize(file);
  if (size < dataStart) return false;
  // Types below 9 are raw, so their size is plain arithmetic; bytes after the pixels are allowed.
  if (header[2] < 9) return size - dataStart >= pixels * pixelBytes;
  if (std::fseek(file, dataStart, SEEK_SET) != 0) return false;
  long long counted = 0;
  while (counted < pixels) {
    int packet = std::fgetc(file);
    if (packet == EOF) return false;
    long long run = (packet & 0x7F) + 1;
    // A run packet stores one pixel however long the run. With 3-byte pixels, 0x83 covers 4 pixels
    // in 3 bytes, while the raw packet 0x03 covers 4 in 12.
    long long skip = (packet & 0x80) ? pixelBytes : run * pixelBytes;
    // Seeking past the end of a file succeeds, so the position is compared with the size as well.
    if (std::fseek(file, skip, SEEK_CUR) != 0 || std::ftell(file) > size) return false;
    counted += run;
  }
  return true;
}

bool takeSurface(SDL_Surface* surface, DecodedImage& out) {
  if (!surface) return false;
  bool ok = false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  // The conversion made its own copy, so the source goes now, whether or not that worked.
  SDL_FreeSurface(surface);
  if (!argb) return false;
  if (std::uint32_t* pixels = allocatePixels(argb->w, argb->h)) {
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
      // Copied row by row, since the surface's pitch may exceed the width times 4.
      std::memcpy(pixels + static_cast<size_t>(y) * argb->w,
                  static_cast<const unsigned char*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                  static_cast<size_t>(argb->w) * 4);
    }
    SDL_UnlockSurface(argb);
    // The block passes to out here; on failure out is left untouched.
    out.pixels = pixels;
    out.width = argb->w;
    out.height = argb->h;
    ok = true;
  }
  SDL_FreeSurface(argb);
  return ok;
}

}  // namespace

bool readTga(std::FILE* file, DecodedImage& out) {
  unsigned char header[18];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  int colorMapType = header[1];
  int imageType = header[2];
  int depth = header[16];
  bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                   imageType == 11;
  bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if (colorMapType > 1 || !knownType || !knownDepth) return false;
  if (!imageSizeAllowed(le16(header + 12), le16(header + 14))) return false;
  if (!tgaDataComplete(file, header)) return false;
  // The header read and the packet walk moved the file; SDL's reader must start at the header.
  std::fseek(file, 0, SEEK_SET);
  // SDL_FALSE keeps the FILE open for its owner when the wrapper is closed below.
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_FALSE);
  if (!rw) return false;
  SDL_Surface* surface = IMG_LoadTGA_RW(rw);
  SDL_RWclose(rw);
  return takeSurface(surface, out);
}
