/*
 * Prepares what an export works from: a sheet decoded into memory, and an animation whose grid and
 * order have been checked against that sheet. The sheet is loaded first, since each later step
 * measures or reads its pixels. An explicit grid and a guessed one both end in useGrid, while a
 * saved entry brings its own animation and is only checked for size. orderShownCells runs after a
 * grid is set, because it walks animation.grid.
 */
#include "export/export_source.h"

#include <algorithm>

#include "guess/sheet_grid_guess.h"
#include "kit/files.h"
#include "model/grid_rules.h"
#include "sheet/intake.h"

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// The file check comes before decoding so that an unreadable path gets its own reason, apart from
// the one for a wrong name or content.
Status loadExportSheet(const std::string& path, std::optional<std::uint32_t> transparent, ExportSheet& sheet) {
  const Status readable = checkRegularFile(path.c_str());
  if (!readable.ok()) return Status::failure("cannot read " + readable.reason());
  std::string name;
  if (!takesSheetName(fileNamePart(path), name) || kitDecodeImageFile(path.c_str(), &sheet.image) != 0) {
    return Status::failure(
        path +
        ": not an image Kavrin loads (a name of under 100 bytes ending in .bmp, .jpg, .png, .dds, .argb or"
        " .tga, content of one of these kinds, at most 16384 pixels a side)");
  }
  // With no picked colour this is 0, the same value as picked black, so whether the sheet is keyed
  // has to be passed along separately.
  sheet.transparent = transparent.value_or(0);
  return Status::success();
}

void releaseExportSheet(ExportSheet& sheet) { kitFreeDecodedImage(&sheet.image); }

// Every check comes before the first write to animation, so a failure leaves it unchanged.
Status useGrid(const GridRequest& request, const OrderRequest& order, const SheetPixels& sheet, Animation& animation) {
  GridGeometry grid = request.geometry;
  const int cols = grid.cols, rows = grid.rows;
  // Without a given size, the cell size is worked out from the counts and the sheet.
  if (!request.sizeGiven) grid = keptInStep(grid, CountsLead, sheet.width, sheet.height);
  if (const CutProblem problem = cutProblem(grid, sheet.width, sheet.height); problem != CutProblem::None) {
    return Status::failure(request.written + ": " + cutProblemText(problem, sheet.width, sheet.height));
  }
  const int cellTotal = cols * rows;
  for (int cell : order.cells) {
    if (cell < 1 || cell > cellTotal) {
      return Status::failure("--order: cell " + std::to_string(cell) + " is outside the " + sizeText(cols, rows) +
                             " grid (cells 1 to " + std::to_string(cellTotal) + ")");
    }
  }
  animation.grid = grid;
  animation.length = static_cast<int>(order.cells.size());
  std::copy(order.cells.begin(), order.cells.end(), animation.cells);
  // Entries for which the order gives no hold keep this default; the given ones are copied over
  // it.
  animation.holds = kHeldOnce;
  std::copy(order.holds.begin(), order.holds.end(), animation.holds.begin());
  return Status::success();
}

Status useGuessedGrid(const OrderRequest& order, std::optional<std::uint32_t> transparent, const SheetPixels& sheet,
                      Animation& animation) {
  const GridGuess guess = guessSheetGrid(sheet, transparent);
  if (!guess.found()) return Status::failure("--guess: " + gridGuessProblemText(guess, sheet));
  GridRequest request;
  request.geometry = guess.geometry;
  // Makes useGrid keep the guessed cell size instead of deriving another from the counts.
  request.sizeGiven = true;
  request.written = "--guess";
  return useGrid(request, order, sheet, animation);
}

namespace {

std::string entryName(int k) { return std::string(kSetupListFileName) + ": entry " + std::to_string(k); }

}  // namespace

// The count is checked before reading, so a missing entry and a damaged one get different
// messages. On a misfit, saved has already been filled.
Status useSavedSetup(int k, const SheetPixels& sheet, SavedEntry& saved) {
  int count = 0;
  if (const Status listed = countSavedSetups(count); !listed.ok()) return listed;
  if (k > count) return Status::failure(entryName(k) + " is missing (the list holds " + std::to_string(count) + ")");
  if (!readSavedEntry(k, saved).ok()) return Status::failure(entryName(k) + " is damaged");
  return savedSetupFits(k, saved, sheet);
}

Status savedSetupFits(int k, const SavedEntry& saved, const SheetPixels& sheet) {
  const std::string entry = entryName(k);
  if (saved.sheetWidth != sheet.width || saved.sheetHeight != sheet.height) {
    return Status::failure(entry + " is for a " + sizeText(saved.sheetWidth, saved.sheetHeight) +
                           " sheet, the sheet is " + sizeText(sheet.width, sheet.height));
  }
  const GridGeometry& grid = saved.animation.grid;
  if (grid.cellWidth < 1 || grid.cellHeight < 1) {
    return Status::failure(entry + " splits the sheet " + sizeText(grid.cols, grid.rows) + ", into cells of no pixels");
  }
  return Status::success();
}

Status orderShownCells(const SheetPixels& sheet, bool keyed, Animation& animation) {
  const GridGeometry& grid = animation.grid;
  const int cellTotal = grid.cols * grid.rows;
  int count = 0;
  // Cells are tested from 0 but stored from 1: in a 4 x 2 grid with the third and eighth empty,
  // the order becomes 1, 2, 4, 5, 6, 7. Once the order is full, later cells are not examined.
  for (int i = 0; i < cellTotal && count < kMaxSequenceEntries; ++i) {
    if (!cellIsEmpty(sheet, grid, i, keyed)) animation.cells[count++] = i + 1;
  }
  animation.length = count;
  animation.holds = kHeldOnce;
  if (count == 0) return Status::failure("--order all: every cell of the sheet is empty");
  return Status::success();
}
