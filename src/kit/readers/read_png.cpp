#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

namespace {

void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void pngWarning(png_structp, png_const_charp) {}

// Everything the error path must release or look at, kept outside the setjmp frame.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;  // 0 until the pixels are allocated, just before the rows are read
  bool rowsDone = false;
  std::uint32_t* pixels = nullptr;
  std::vector<png_bytep> rows;
};

// After the last row libpng goes on inflating whatever compressed data is
// left, which may be gigabytes of zeros. Once every row is decoded (past the
// last row, or past the last of the seven interlace passes) libpng gets no
// more bytes: the read stops with an error that the decode takes as success.
void readBytes(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->height != 0 && (png_get_current_row_number(png) >= job->height || png_get_current_pass_number(png) >= 7)) {
    job->rowsDone = true;
    png_error(png, "every row is decoded");
  }
  if (std::fread(data, 1, length, job->file) != length) png_error(png, "the file ends early");
}

std::uint32_t be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The file's chunks are walked before anything is decoded: each must fit in
// the file, critical ones with the right checksum, up to IEND. A cut or
// damaged file is refused without a pixel block, and libpng may stop after
// the last row without the rest going unchecked. This costs one pass over
// the file's bytes, not over what they inflate to.
bool chunksWhole(std::FILE* file) {
  const long long size = fileSize(file);
  if (size < 0) return false;
  std::vector<unsigned char> buffer(1 << 16);
  long long at = 8;
  for (;;) {
    unsigned char head[8];
    if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8) return false;
    const long long length = be32(head);
    const long long end = at + 12 + length;
    if (length > 0x7FFFFFFF || end > size) return false;
    if ((head[4] & 0x20) == 0) {  // critical
      uLong crc = crc32(0, head + 4, 4);
      for (long long left = length; left > 0;) {
        const size_t piece = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(buffer.size())));
        if (std::fread(buffer.data(), 1, piece, file) != piece) return false;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(piece));
        left -= static_cast<long long>(piece);
      }
      unsigned char stored[4];
      if (std::fread(stored, 1, 4, file) != 4 || be32(stored) != crc) return false;
    }
    if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
    at = end;
  }
}

bool decode(PngJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return job.rowsDone;
  png_set_read_fn(job.png, &job, readBytes);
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
  job.width = width;
  job.height = height;
  job.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    job.rows[y] = reinterpret_cast<png_bytep>(job.pixels + static_cast<size_t>(y) * width);
  }
  png_read_image(job.png, job.rows.data());
  return true;
}

}  // namespace

bool readPng(std::FILE* file, DecodedImage& out) {
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
  if (!chunksWhole(file) || std::fseek(file, 8, SEEK_SET) != 0) return false;
  PngJob job;
  job.file = file;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  const bool ok = job.info && decode(job);
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  if (!ok) {
    releasePixels(job.pixels, job.width, job.height);
    return false;
  }
  out.pixels = job.pixels;
  out.width = static_cast<int>(job.width);
  out.height = static_cast<int>(job.height);
  return true;
}
