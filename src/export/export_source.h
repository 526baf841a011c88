// The sheet and the animation of an export, taken from the command line's
// arguments without the screens: the sheet decoded from its file, the grid and
// order as given, read from the sheet's pixels or from a saved entry, each
// checked by the rules the screens keep.
// Each fails with a reason that says where and what ("entry 2 is missing").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/status.h"
#include "list/setup_list.h"
#include "model/animation.h"
#include "model/grid_geometry.h"
#include "model/sheet_pixels.h"

// A sheet decoded for an export, its pixels its own.
struct ExportSheet {
  KitDecodedImage image;
  KitColor transparent = 0;  // the picked colour, black when none is
  SheetPixels pixels() const {
    return SheetPixels{image.view(), transparent};
  }
};

// Decodes the sheet at path, a file the window would take when dropped;
// transparent is the picked colour, when one is.
Status loadExportSheet(const std::string& path, std::optional<std::uint32_t> transparent, ExportSheet& sheet);
void releaseExportSheet(ExportSheet& sheet);

// A grid as the command line gives it: the counts, offset and gap, and the
// cell size when given (else the largest that the counts fit).
struct GridRequest {
  GridGeometry geometry;
  bool sizeGiven = false;
  // Its options as written, for messages.
  std::string written;
};
// A play order as the command line gives it: cell numbers from 1, row by row,
// and the hold of each entry; or every cell that shows something.
struct OrderRequest {
  std::vector<int> cells;
  std::vector<int> holds;
  bool everyShownCell = false;  // "all", in place of cells
};
// Sets animation's grid and order; the cells must be whole and at least 2 x 2
// pixels, as the split screen requires.
Status useGrid(const GridRequest& request, const OrderRequest& order, const SheetPixels& sheet, Animation& animation);
// The same with the grid read from the sheet's pixels (the transparent colour
// as background when keyed).
Status useGuessedGrid(const OrderRequest& order, std::optional<std::uint32_t> transparent, const SheetPixels& sheet,
                      Animation& animation);
// List entry k (1 = newest), which must be for a sheet of this size.
Status useSavedSetup(int k, const SheetPixels& sheet, SavedEntry& saved);
// Whether entry k, read into saved, is for a sheet of this size and cuts it
// into cells of pixels.
Status savedSetupFits(int k, const SavedEntry& saved, const SheetPixels& sheet);
// The order becomes every cell that shows something, row by row, up to 108:
// cells wholly transparent, or (keyed) wholly of the transparent colour, are
// left out. Fails when all are.
Status orderShownCells(const SheetPixels& sheet, bool keyed, Animation& animation);
