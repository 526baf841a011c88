#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "kit/readers/image_readers.h"

namespace {

void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void pngWarning(png_structp, png_const_charp) {}

// Everything the error path must release, kept outside the setjmp frame.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::uint32_t* pixels = nullptr;
  std::vector<png_bytep> rows;
};

bool decode(std::FILE* file, PngJob& job, DecodedImage& out) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_init_io(job.png, file);
  png_set_sig_bytes(job.png, 8);
  png_set_user_limits(job.png, kMaxImageSide, kMaxImageSide);
  png_read_info(job.png, job.info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(job.png, job.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!imageSizeAllowed(width, height)) return false;

  // Everything becomes 8-bit B, G, R, A in memory: 0xAARRGGBB on this machine.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(job.png);
  if (png_get_valid(job.png, job.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(job.png);
  if (bitDepth == 16) png_set_strip_16(job.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(job.png);
  png_set_bgr(job.png);
  png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  if (png_get_rowbytes(job.png, job.info) != static_cast<size_t>(width) * 4) return false;

  job.pixels = allocatePixels(width, height);
  if (!job.pixels) return false;
  job.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    job.rows[y] = reinterpret_cast<png_bytep>(job.pixels + static_cast<size_t>(y) * width);
  }
  png_read_image(job.png, job.rows.data());
  png_read_end(job.png, nullptr);
  out.pixels = job.pixels;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  job.pixels = nullptr;
  return true;
}

}  // namespace

bool readPng(std::FILE* file, DecodedImage& out) {
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
  PngJob job;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  bool ok = job.info && decode(file, job, out);
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  std::free(job.pixels);
  return ok;
}
