#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "kit/readers/image_readers.h"

namespace {

// A real progressive JPEG has about ten scans; hundreds only make every scan
// walk the whole image again.
constexpr int kMaxScans = 100;

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// libjpeg goes on over missing or damaged data, filling the rest of a huge
// image with grey; the file is refused at the first sign instead. Bytes between
// segments, unknown JFIF versions and Adobe or ICC details lose no pixels.
void jpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  const int code = info->err->msg_code;
  if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC) {
    return;
  }
  jpegFail(info);
}

// Called between pieces of input while the scans are read.
void countScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) jpegFail(info);
}

struct JpegJob {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  std::uint32_t* pixels = nullptr;
};

bool decode(std::FILE* file, JpegJob& job, DecodedImage& out) {
  if (setjmp(job.errors.jump)) return false;
  jpeg_create_decompress(&job.info);
  job.progress.progress_monitor = countScans;
  job.info.progress = &job.progress;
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
  }
  // Every row is read: whatever follows in the file is left unread.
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
  bool ok = decode(file, job, out);
  jpeg_destroy_decompress(&job.info);
  std::free(job.pixels);
  return ok;
}
