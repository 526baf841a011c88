#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

namespace {

// A real progressive JPEG has about ten scans; hundreds only make every scan
// walk the whole image again.
constexpr int kMaxScans = 100;

// The file's markers are walked before anything is decoded: segments are
// passed by their length, entropy-coded data searched for the next marker. A
// file without its end-of-image marker is cut, and one of too many scans
// would cost a pass over the whole image per scan before libjpeg counts
// them; both are refused here, with nothing allocated.
bool markersWhole(std::FILE* file) {
  ByteStream in{file};
  int scans = 0;
  unsigned byte = 0;
  for (;;) {
    if (!in.next(byte)) return false;
    if (byte != 0xFF) continue;  // entropy-coded data, or bytes between segments
    do {
      if (!in.next(byte)) return false;
    } while (byte == 0xFF);
    const bool standalone = byte == 0x00 || byte == 0x01 || (byte >= 0xD0 && byte <= 0xD8);
    if (byte == 0xD9) return true;
    if (standalone) continue;  // a stuffed byte, a restart or the image start
    unsigned high = 0, low = 0;
    if (!in.next(high) || !in.next(low)) return false;
    const long long length = static_cast<long long>(high << 8 | low);
    if (length < 2 || !in.skip(length - 2)) return false;
    if (byte == 0xDA && ++scans > kMaxScans) return false;
  }
}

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

// libjpeg's own count, called between pieces of input while the scans are read.
void countScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) jpegFail(info);
}

struct JpegJob {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  std::uint32_t* pixels = nullptr;  // width x height
  JDIMENSION width = 0;
  JDIMENSION height = 0;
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
  job.width = width;
  job.height = height;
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
  if (std::fseek(file, 0, SEEK_SET) != 0 || !markersWhole(file) || std::fseek(file, 0, SEEK_SET) != 0) return false;
  JpegJob job;
  job.info.err = jpeg_std_error(&job.errors.manager);
  job.errors.manager.error_exit = jpegFail;
  job.errors.manager.emit_message = jpegMessage;
  bool ok = decode(file, job, out);
  jpeg_destroy_decompress(&job.info);
  releasePixels(job.pixels, job.width, job.height);
  return ok;
}
