/*
 * Draws boxes, lines, triangles and circles into the back buffer by breaking them into horizontal
 * spans and single pixels. These all end in fillSpan, which does the clipping and applies the
 * current blend weight, so the shapes may reach outside the surface. Each call returns -1 until
 * the kit has started. Under blending a pixel written twice is mixed twice, which is why several
 * shapes leave out end points and shared corners.
 */
#include "kit/canvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Fills x0 <= x < x1 of row y, clipped to the surface.
void fillSpan(int y, int x0, int x1, KitColor color) {
  // Must come before the row pointer is formed, as y is used there as an index.
  if (y < 0 || y >= kSurfaceHeight) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, kSurfaceWidth);
  if (x0 >= x1) return;
  KitState& k = kitState();
  std::uint32_t* row = k.backBuffer.data() + y * kSurfaceWidth;
  std::uint32_t weight = blendWeight(k);
  // Full weight overwrites the pixels without reading them, and stores the colour as given, while
  // mixPixel returns only the low 24 bits.
  if (weight == 255) {
    std::fill(row + x0, row + x1, color);
  } else {
    for (int x = x0; x < x1; ++x) row[x] = mixPixel(row[x], color, weight);
  }
}

void plotPixel(int x, int y, KitColor color) { fillSpan(y, x, x + 1, color); }

}  // namespace

// The right and bottom edges are exclusive: x1 = 2, x2 = 5 covers columns 2, 3 and 4. An empty or
// reversed box draws nothing and still returns 0.
int kitDrawBox(int x1, int y1, int x2, int y2, KitColor color, int fill) {
  if (!kitState().started) return -1;
  if (x2 <= x1 || y2 <= y1) return 0;
  if (fill) {
    int top = std::max(y1, 0);
    int bottom = std::min(y2, kSurfaceHeight);
    for (int y = top; y < bottom; ++y) fillSpan(y, x1, x2, color);
    return 0;
  }
  fillSpan(y1, x1, x2, color);
  // A box one row high has the same top and bottom row, which must not be blended twice; the
  // column test below does the same for a box one pixel wide.
  if (y2 - 1 != y1) fillSpan(y2 - 1, x1, x2, color);
  // The sides start below the top row and stop above the bottom one, because those rows already
  // hold the corners.
  int top = std::max(y1 + 1, 0);
  int bottom = std::min(y2 - 1, kSurfaceHeight);
  for (int y = top; y < bottom; ++y) {
    plotPixel(x1, y, color);
    if (x2 - 1 != x1) plotPixel(x2 - 1, y, color);
  }
  return 0;
}

namespace {

// Bresenham from (x1, y1) towards (x2, y2); the end point itself is left out.
void thinLine(int x1, int y1, int x2, int y2, KitColor color) {
  if (y1 == y2) {  // the common case: horizontal rules
    if (x1 < x2) {
      fillSpan(y1, x1, x2, color);
    } else if (x2 < x1) {
      // Going left, the start x1 is kept and the end x2 left out: from 5 to 2 this fills 3, 4 and
      // 5. Equal ends draw nothing.
      fillSpan(y1, x2 + 1, x1 + 1, color);
    }
    return;
  }
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1;
  int sy = y1 < y2 ? 1 : -1;
  // dy is held negative, so err balances both axes in one sum; a step in x adds dy and a step in y
  // adds dx. Both can happen in one turn, which gives a diagonal step.
  int err = dx + dy;
  int x = x1;
  int y = y1;
  while (x != x2 || y != y2) {
    plotPixel(x, y, color);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

int kitDrawLine(int x1, int y1, int x2, int y2, KitColor color, int thickness) {
  if (!kitState().started) return -1;
  if (thickness <= 1) {
    thinLine(x1, y1, x2, y2, color);
    return 0;
  }
  // Thicker lines: parallel copies across the minor axis, centred on the line.
  bool mostlyHorizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
  // Integer division puts the spare copy of an even thickness on the positive side: 3 gives
  // offsets -1 to 1, 4 gives -1 to 2.
  int first = -(thickness - 1) / 2;
  for (int i = 0; i < thickness; ++i) {
    int o = first + i;
    if (mostlyHorizontal) {
      thinLine(x1, y1 + o, x2, y2 + o, color);
    } else {
      thinLine(x1 + o, y1, x2 + o, y2, color);
    }
  }
  return 0;
}

int kitDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, KitColor color, int fill) {
  if (!kitState().started) return -1;
  if (!fill) {
    // Each edge leaves its end corner for the next edge to draw as its start.
    thinLine(x1, y1, x2, y2, color);
    thinLine(x2, y2, x3, y3, color);
    thinLine(x3, y3, x1, y1, color);
    return 0;
  }
  // A pixel is filled when its centre lies inside (edges included).
  long long area = static_cast<long long>(x2 - x1) * (y3 - y1) - static_cast<long long>(x3 - x1) * (y2 - y1);
  // The sign of area tells which way round the corners run, and so which sign the edge values have
  // inside. Corners on one line enclose nothing.
  if (area == 0) return 0;
  int top = std::max(std::min({y1, y2, y3}), 0);
  int bottom = std::min(std::max({y1, y2, y3}), kSurfaceHeight - 1);
  int left = std::min({x1, x2, x3});
  int right = std::max({x1, x2, x3});
  auto edge = [](long long ax, long long ay, long long bx, long long by, long long px, long long py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  for (int y = top; y <= bottom; ++y) {
    int spanStart = -1;
    // The extra column past right counts as outside, so a span still open there gets drawn.
    for (int x = left; x <= right + 1; ++x) {
      bool inside = false;
      if (x <= right) {
        // Centres at (x + 0.5, y + 0.5): everything doubled to stay in integers.
        long long px = 2LL * x + 1, py = 2LL * y + 1;
        long long e1 = edge(2LL * x1, 2LL * y1, 2LL * x2, 2LL * y2, px, py);
        long long e2 = edge(2LL * x2, 2LL * y2, 2LL * x3, 2LL * y3, px, py);
        long long e3 = edge(2LL * x3, 2LL * y3, 2LL * x1, 2LL * y1, px, py);
        inside = area > 0 ? (e1 >= 0 && e2 >= 0 && e3 >= 0) : (e1 <= 0 && e2 <= 0 && e3 <= 0);
      }
      // A negative start reads as no span, so a span beginning left of the surface starts again at
      // each x until 0; only clipped pixels are lost.
      if (inside && spanStart < 0) spanStart = x;
      if (!inside && spanStart >= 0) {
        fillSpan(y, spanStart, x, color);
        spanStart = -1;
      }
    }
  }
  return 0;
}

int kitDrawCircle(int cx, int cy, int radius, KitColor color, int fill) {
  if (!kitState().started) return -1;
  if (radius < 0) return -1;
  // Midpoint circle; a filled circle fills each row between its outline points.
  int x = radius;
  int y = 0;
  // The sign of err decides whether x stays or shrinks as y grows. Radius 3 visits (3, 0), (3, 1)
  // and (2, 2), and the mirrored points complete the circle; radius 0 gives one pixel.
  int err = 1 - radius;
  while (x >= y) {
    if (fill) {
      fillSpan(cy + y, cx - x, cx + x + 1, color);
      fillSpan(cy - y, cx - x, cx + x + 1, color);
      fillSpan(cy + x, cx - y, cx + y + 1, color);
      fillSpan(cy - x, cx - y, cx + y + 1, color);
    } else {
      plotPixel(cx + x, cy + y, color);
      plotPixel(cx - x, cy + y, color);
      plotPixel(cx + x, cy - y, color);
      plotPixel(cx - x, cy - y, color);
      plotPixel(cx + y, cy + x, color);
      plotPixel(cx - y, cy + x, color);
      plotPixel(cx + y, cy - x, color);
      plotPixel(cx - y, cy - x, color);
    }
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
  return 0;
}
