#include "export/export_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/app_state.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "playback/setup_list.h"
#include "sheet/cells.h"
#include "sheet/empty_cell.h"
#include "sheet/sheet_grid_guess.h"
#include "sheet/grid_rules.h"
#include "sheet/intake.h"

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

Status loadExportSheet(const std::string& path) {
  const Status readable = checkRegularFile(path.c_str());
  if (!readable.ok()) return Status::failure("cannot read " + readable.reason());
  kitQueueDropPath(path.c_str());
  DropInfo drop{};
  if (!takeDrops(&drop, 1)) {
    return Status::failure(
        path +
        ": not an image Kavrin loads (a name of under 100 bytes ending in .bmp, .jpg, .png, .dds, .argb or"
        " .tga, content of one of these kinds, at most 16384 pixels a side)");
  }
  if (!buildSheet(drop)) {
    kitDeleteGraphic(drop.handle);
    return Status::failure(path + ": not enough memory for the sheet");
  }
  return Status::success();
}

Status useSavedSetup(int k) {
  const Status listed = readSetupListStatus();
  if (!listed.ok()) return listed;
  const std::string entry = std::string(kSetupListFileName) + ": entry " + std::to_string(k);
  if (k > app.savedSetCount) {
    return Status::failure(entry + " is missing (the list holds " + std::to_string(app.savedSetCount) + ")");
  }
  if (readChosenDetails(k) != 0) return Status::failure(entry + " is damaged");
  if (app.chosenSizeX != app.sheet->sizeX || app.chosenSizeY != app.sheet->sizeY) {
    return Status::failure(entry + " is for a " + sizeText(app.chosenSizeX, app.chosenSizeY) +
                           " sheet, the sheet is " + sizeText(app.sheet->sizeX, app.sheet->sizeY));
  }
  if (readChosenSetup(k) != 0) return Status::failure(entry + " is damaged");
  if (app.sheet->sizeX / app.cols < 1 || app.sheet->sizeY / app.rows < 1) {
    return Status::failure(entry + " splits the sheet " + sizeText(app.cols, app.rows) + ", into cells of no pixels");
  }
  return Status::success();
}

Status useGrid(const GridRequest& request, const OrderRequest& order) {
  GridGeometry grid = request.geometry;
  const int cols = grid.cols, rows = grid.rows;
  if (cols < 1 || rows < 1 || cols > kMaxSplit || rows > kMaxSplit) {
    return Status::failure(request.written + ": the sheet is split 1 to " + std::to_string(kMaxSplit) +
                           " cells across and down");
  }
  const int sizeX = app.sheet->sizeX, sizeY = app.sheet->sizeY;
  if (!request.sizeGiven) grid = keptInStep(grid, CountsLead, sizeX, sizeY);
  if (grid.cellWidth < 2 || grid.cellHeight < 2) {
    return Status::failure(request.written + ": cells of the " + sizeText(sizeX, sizeY) +
                           " sheet would be smaller than 2x2 pixels");
  }
  if (!cutsWholeCells(grid, sizeX, sizeY)) {
    return Status::failure(request.written + ": the cells reach past the " + sizeText(sizeX, sizeY) + " sheet");
  }
  const int cellTotal = cols * rows;
  for (int cell : order.cells) {
    if (cell < 1 || cell > cellTotal) {
      return Status::failure("--order: cell " + std::to_string(cell) + " is outside the " + sizeText(cols, rows) +
                             " grid (cells 1 to " + std::to_string(cellTotal) + ")");
    }
  }
  setCurrentGrid(grid);
  app.gridLead = request.sizeGiven ? GridAsGiven : CountsLead;
  std::memset(app.sequence, 0, sizeof app.sequence);
  std::copy(order.cells.begin(), order.cells.end(), app.sequence);
  app.sequenceCount = static_cast<int>(order.cells.size());
  app.holds = kHeldOnce;
  std::copy(order.holds.begin(), order.holds.end(), app.holds.begin());
  return Status::success();
}

Status useGuessedGrid(const OrderRequest& order, std::optional<std::uint32_t> transparent) {
  const GridGuess guess = guessSheetGrid(*app.sheet, transparent);
  if (!guess.found()) return Status::failure(std::string("--guess: ") + gridGuessProblemText(guess.problem));
  GridRequest request;
  request.geometry = guess.geometry;
  request.sizeGiven = true;
  request.written = "--guess";
  return useGrid(request, order);
}

Status cutExportCells() {
  if (!cutCells(currentGrid())) {
    return Status::failure("not enough memory for " + std::to_string(app.cols * app.rows) + " cells");
  }
  return Status::success();
}

Status orderShownCells(bool keyTransparent) {
  std::memset(app.sequence, 0, sizeof app.sequence);
  int count = 0;
  for (int i = 0; i < cellCount() && count < kMaxSequenceEntries; ++i) {
    if (!cellIsEmpty(i, keyTransparent)) app.sequence[count++] = i + 1;
  }
  app.sequenceCount = count;
  app.holds = kHeldOnce;
  if (count == 0) return Status::failure("--order all: every cell of the sheet is empty");
  return Status::success();
}

void releaseExportSource() {
  freeCells();
  releaseSheet();
  if (app.softImage != 0) kitDeletePixelImage(app.softImage);
  app.softImage = 0;
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = nullptr;
}
