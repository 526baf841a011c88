// A rectangle of pixels: its top-left corner and its size. It holds the
// points from x up to, not including, x + width, and likewise down.
#pragma once

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr int right() const { return x + width; }
  constexpr int bottom() const { return y + height; }
  constexpr bool contains(int pointX, int pointY) const {
    return x <= pointX && pointX < right() && y <= pointY && pointY < bottom();
  }
};

// The rectangle between two corners, the second one left out.
constexpr Rect rectBetween(int left, int top, int right, int bottom) {
  return Rect{left, top, right - left, bottom - top};
}
