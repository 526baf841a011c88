// A sheet's pixels read in place, and the cells of a grid in them: what the
// exports and the tests of a cell read, whether the sheet is the one on screen
// or one the command line loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/kit.h"
#include "model/grid_rules.h"

// The sheet's pixels and the colour drawing leaves out (black until one is picked).
struct SheetPixels : KitPixelView {
  KitColor transparent = 0;
};

// The first pixel of cell index (row by row) of grid; rows follow at the sheet's stride.
inline const std::uint32_t* cellPixels(const SheetPixels& sheet, const GridGeometry& grid, int index) {
  const CellRect rect = cellRect(grid, index);
  return sheet.pixels + static_cast<std::size_t>(rect.y) * sheet.stride + rect.x;
}

// Whether cell index shows anything: it is empty when drawing it leaves the
// screen as it was, every pixel wholly transparent or, keyed (drawn with the
// transparent colour left out), of that colour.
bool cellIsEmpty(const SheetPixels& sheet, const GridGeometry& grid, int index, bool keyed);
