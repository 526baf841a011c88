#include "sheet/empty_cell.h"

#include <cstdint>

#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/cells.h"

namespace {

// A whole row at a time, without a branch per pixel, so that the test of a
// large cell runs at memory speed; it stops at the first row that shows.
bool rowShows(const std::uint32_t* row, int width, KitColor leftOut) {
  std::uint32_t shows = 0;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = row[x];
    shows |= static_cast<std::uint32_t>(p > 0x00FFFFFFu) & static_cast<std::uint32_t>((p & 0x00FFFFFFu) != leftOut);
  }
  return shows != 0;
}

}  // namespace

bool cellIsEmpty(int index, bool keyed) {
  const std::uint32_t* pixels = nullptr;
  int stride = 0;
  KitColor leftOut = 0;
  if (cellView(index, &pixels, &stride, &leftOut) != 0) return true;  // no pixels: nothing to show
  // Unkeyed, no colour is left out: a value no pixel's colour can have.
  if (!keyed) leftOut = 0xFF000000u;
  const GridGeometry& grid = app.cellGrid;
  for (int y = 0; y < grid.cellHeight; ++y) {
    if (rowShows(pixels + static_cast<std::ptrdiff_t>(y) * stride, grid.cellWidth, leftOut)) return false;
  }
  return true;
}
