#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "kit/readers/image_readers.h"

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool truncated;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Warnings that mean pixel data is missing: such a file is refused rather than
// shown with grey where its data ends.
void jpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  int code = errors->manager.msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) errors->truncated = true;
}

struct JpegJob {
  jpeg_decompress_struct info;
  JpegErrors errors;
  std::uint32_t* pixels = nullptr;
};

bool decode(std::FILE* file, JpegJob& job, DecodedImage& out) {
  if (setjmp(job.errors.jump)) return false;
  jpeg_create_decompress(&job.info);
  jpeg_stdio_src(&job.info, file);
  if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!imageSizeAllowed(job.info.image_width, job.info.image_height)) return false;
  job.info.out_color_space = JCS_EXT_BGRA;  // 0xAARRGGBB in memory, alpha 0xFF
  jpeg_start_decompress(&job.info);
  const JDIMENSION width = job.info.output_width;
  const JDIMENSION height = job.info.output_height;
  if (job.info.output_components != 4 || !imageSizeAllowed(width, height)) return false;
  job.pixels = allocatePixels(width, height);
  if (!job.pixels) return false;
  while (job.info.output_scanline < height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(job.pixels + static_cast<size_t>(job.info.output_scanline) * width);
    jpeg_read_scanlines(&job.info, &row, 1);
    if (job.errors.truncated) return false;
  }
  jpeg_finish_decompress(&job.info);
  if (job.errors.truncated) return false;
  out.pixels = job.pixels;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  job.pixels = nullptr;
  return true;
}

}  // namespace

bool readJpeg(std::FILE* file, DecodedImage& out) {
  unsigned char magic[3];
  if (std::fread(magic, 1, 3, file) != 3 || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF) return false;
  std::fseek(file, 0, SEEK_SET);
  JpegJob job;
  job.info.err = jpeg_std_error(&job.errors.manager);
  job.errors.manager.error_exit = jpegFail;
  job.errors.manager.emit_message = jpegMessage;
  job.errors.truncated = false;
  bool ok = decode(file, job, out);
  jpeg_destroy_decompress(&job.info);
  std::free(job.pixels);
  return ok;
}
