/*
 * Compresses raw pixels to a JPEG in memory with libjpeg, where the order of the setup calls
 * matters because later ones override what earlier ones set.
 */
#include "support/jpeg_maker.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

std::string encodeJpeg(const std::vector<unsigned char>& pixels, int width, int height, int components,
                       const JpegOptions& options) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space set already, and fills in the quality tables, sampling factors and scan
  // settings that the lines below replace.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&info);
  if (options.fullChroma) {
    for (int i = 0; i < info.num_components; ++i) {
      info.comp_info[i].h_samp_factor = 1;
      info.comp_info[i].v_samp_factor = 1;
    }
  }
  std::vector<jpeg_scan_info> scans;
  for (const JpegScan& s : options.greyScans) scans.push_back(jpeg_scan_info{1, {0}, s.first, s.last, s.high, s.low});
  if (!scans.empty()) {
    // libjpeg keeps only the pointer, so scans must live until compression has finished.
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  // Rows are packed without padding: 5 RGB pixels take 15 bytes.
  const size_t stride = static_cast<size_t>(width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<unsigned char*>(pixels.data() + info.next_scanline * stride)};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and size are final only after jpeg_finish_compress; the memory comes from malloc and is
  // the caller's to free.
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}
