#include "model/sheet_pixels.h"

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

bool cellIsEmpty(const SheetPixels& sheet, const GridGeometry& grid, int index, bool keyed) {
  if (!sheet.pixels) return true;  // no pixels: nothing to show
  // Unkeyed, no colour is left out: a value no pixel's colour can have.
  const KitColor leftOut = keyed ? sheet.transparent : 0xFF000000u;
  const std::uint32_t* pixels = cellPixels(sheet, grid, index);
  for (int y = 0; y < grid.cellHeight; ++y) {
    if (rowShows(pixels + static_cast<std::ptrdiff_t>(y) * sheet.stride, grid.cellWidth, leftOut)) return false;
  }
  return true;
}
