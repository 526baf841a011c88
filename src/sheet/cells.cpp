/*
 * Cuts a sheet into an array of cell graphics and keeps the grid numbers in app. sliceSheet builds
 * a new array without touching app; adoptCells then frees the old array and takes over the new
 * one, so a failed slice can be noticed while the old cells still stand. The grid functions change
 * only app's numbers and never recut the cells.
 */
#include "sheet/cells.h"

#include <cstdint>
#include <cstdlib>

#include "kit/kit.h"
#include "kit/memory.h"

namespace {

// A zeroed array of records. A large one asks for huge pages: a million cells'
// records then cost a few hundred page faults instead of tens of thousands.
ImageEntry* allocateRecords(size_t count) {
  // calloc returns null when count times the record size overflows, so the product below is used
  // only when it is exact.
  auto* records = static_cast<ImageEntry*>(std::calloc(count, sizeof(ImageEntry)));
  const size_t bytes = count * sizeof(ImageEntry);
  if (records && bytes >= (8u << 20)) kitAdviseHugePages(records, bytes);
  return records;
}

}  // namespace

ImageEntry* sliceSheet(const ImageEntry& sheet, const GridGeometry& grid) {
  const size_t count = static_cast<size_t>(grid.cols) * static_cast<size_t>(grid.rows);
  ImageEntry* cells = allocateRecords(count);
  if (!cells) return nullptr;
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.cols; ++c) {
      // Row by row: with 4 columns, row 1, column 2 is cell 6. The cast makes the product size_t,
      // not int.
      ImageEntry& cell = cells[static_cast<size_t>(r) * grid.cols + c];
      const CellRect rect = cellRect(grid, c, r);
      cell.handle = kitSubGraphic(rect.x, rect.y, rect.width, rect.height, sheet.handle);
      cell.sizeX = rect.width;
      cell.sizeY = rect.height;
    }
  }
  return cells;
}

GridGeometry currentGrid() {
  return {app.cols, app.rows, app.cellWidth, app.cellHeight, app.offsetX, app.offsetY, app.gapX, app.gapY};
}

void setCurrentGrid(const GridGeometry& grid) {
  app.cols = grid.cols;
  app.rows = grid.rows;
  app.cellWidth = grid.cellWidth;
  app.cellHeight = grid.cellHeight;
  app.offsetX = grid.offsetX;
  app.offsetY = grid.offsetY;
  app.gapX = grid.gapX;
  app.gapY = grid.gapY;
}

bool currentGridIsDefault(int sheetWidth, int sheetHeight) {
  const GridGeometry grid = currentGrid();
  const bool spaced = grid.offsetX != 0 || grid.offsetY != 0 || grid.gapX != 0 || grid.gapY != 0;
  // While the counts lead, an unspaced grid passes without its cell size being compared.
  return !spaced && (app.gridLead == CountsLead || isDefaultGeometry(grid, sheetWidth, sheetHeight));
}

void useDefaultGrid(int cols, int rows, int sheetWidth, int sheetHeight) {
  setCurrentGrid(defaultGeometry(cols, rows, sheetWidth, sheetHeight));
  app.gridLead = CountsLead;
}

void freeCells() {
  if (!app.cells) return;
  // Nothing else holds the cells' graphics, so they go with the array.
  for (int i = 0; i < app.cellArrayCount; ++i) {
    // Handles of 0 or below own no graphic and are passed over.
    if (app.cells[i].handle > 0) kitDeleteGraphic(app.cells[i].handle);
  }
  std::free(app.cells);
  app.cells = nullptr;
  app.cellArrayCount = 0;
}

// Takes ownership of cells, which must come from calloc, as freeCells ends in std::free, and must
// not be the array already held, which is freed first. Null leaves no cells, whatever count says.
void adoptCells(ImageEntry* cells, int count) {
  freeCells();
  app.cells = cells;
  app.cellArrayCount = cells ? count : 0;
}

int cellCount() { return app.cells ? app.cellArrayCount : 0; }
