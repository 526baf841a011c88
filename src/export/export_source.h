// The sheet, the split and the play order of an export, taken the way the
// program takes them: the sheet as a dropped file, a saved setup through the
// list file's reader, the cells cut as the split screen cuts them.
// Each fails with a reason that says where and what ("entry 2 is missing").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/status.h"
#include "sheet/grid_geometry.h"

// Loads the sheet as a file dropped on the window is loaded; its graphics
// carry the kit's transparent colour in force at the time.
Status loadExportSheet(const std::string& path);
// Takes the split and order of list entry k (1 = newest), which must be for a
// sheet of this size.
Status useSavedSetup(int k);
// A grid as the command line gives it: the counts, offset and gap, and the
// cell size when given (else the largest that the counts fit).
struct GridRequest {
  GridGeometry geometry;
  bool sizeGiven = false;
  // Its options as written, for messages.
  std::string written;
};
// A play order as the command line gives it: cell numbers from 1, row by row,
// and the hold of each entry.
struct OrderRequest {
  std::vector<int> cells;
  std::vector<int> holds;
};
// Takes the grid and the order; the cells must be whole and at least 2 x 2
// pixels, as the split screen requires.
Status useGrid(const GridRequest& request, const OrderRequest& order);
// Takes the grid read from the sheet's own pixels (the transparent colour as
// background when keyed) and the order, as useGrid does.
Status useGuessedGrid(const OrderRequest& order, std::optional<std::uint32_t> transparent);
// Cuts the sheet into the cells of the split.
Status cutExportCells();
// Once cut, the order becomes every cell that shows something, row by row, up
// to 108: cells wholly transparent, or (keyTransparent) wholly of the
// transparent colour, are left out. Fails when all are.
Status orderShownCells(bool keyTransparent);
// Releases the sheet, its cells and the loaded setup.
void releaseExportSource();
