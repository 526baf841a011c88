/*
 * Cuts a rectangle out of a picture and compares two pictures pixel by pixel, reporting the size
 * mismatch or the first differing pixel as a gtest result.
 */
#include "support/pixel_compare.h"

Pixels crop(const Pixels& p, int left, int top, int w, int h) {
  Pixels out = solidPixels(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.argb[y * w + x] = p.at(left + x, top + y);
  return out;
}

::testing::AssertionResult samePixels(const Pixels& expected, const Pixels& actual) {
  if (expected.width != actual.width || expected.height != actual.height) {
    return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                         << expected.width << "x" << expected.height;
  }
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const std::uint32_t e = expected.at(x, y), a = actual.at(x, y);
      // Alpha is the top byte: 0x00FF0000 equals 0x00000000, both being fully transparent, but
      // 0x80FF0000 differs from 0x80000000.
      if ((e >> 24) != (a >> 24) || ((e >> 24) != 0 && e != a)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << a
                                             << ", expected " << e;
      }
    }
  }
  return ::testing::AssertionSuccess();
}
