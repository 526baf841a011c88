// JPEG files written by libjpeg itself, for the reader's tests and benchmarks.
#pragma once

#include <string>
#include <vector>

// One scan of the first component: coefficients first..last, successive
// approximation bits high and low (as libjpeg's scan script takes them).
struct JpegScan {
  int first, last, high, low;
};

struct JpegOptions {
  int quality = 75;  // libjpeg's own default
  bool progressive = false;  // libjpeg's progressive scan script
  bool fullChroma = false;  // every component at full resolution, no subsampling
  std::vector<JpegScan> greyScans;  // this scan script instead, for a grey picture
};

// width x height pixels of `components` bytes each (1 grey, 3 RGB), rows from
// the top, as a JPEG file.
std::string encodeJpeg(const std::vector<unsigned char>& pixels, int width, int height, int components,
                       const JpegOptions& options = {});
