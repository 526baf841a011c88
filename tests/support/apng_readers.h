// Animated PNGs read back by two readers of the field, independent of the
// program and of each other: Debian's apngdis and Pillow (python3-pil).
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

// What both readers agree an animated PNG holds. Where they disagree, or one
// cannot read it, the test fails saying so.
struct ApngReadBack {
  std::vector<Pixels> frames;     // each frame as a viewer shows it
  std::vector<int> delayNumerators;
  std::vector<int> delayDenominators;
  std::vector<int> disposals;     // fcTL dispose_op, as Pillow reports it
  std::vector<int> blends;        // fcTL blend_op, as Pillow reports it
  int plays = -1;                 // acTL num_plays (0: forever)
  bool firstFrameIsTheImage = false;  // the IDAT is the first frame, not a default image beside it
};

ApngReadBack readApng(const std::string& path);
