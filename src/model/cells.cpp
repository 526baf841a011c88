#include "model/cells.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/memory.h"

namespace {

// The bytes of the large block that holds count cells; 0 for an array small
// enough for the heap. A large block is zeroed as it is made: the marks of a
// million cells then cost a page fault per huge page in the cut, instead of
// one per page in whichever later frame first reads them.
size_t largeBlockBytes(size_t count) {
  const size_t bytes = count * sizeof(CellEntry);
  return bytes < kHugePageBytes ? 0 : (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

CellEntry* allocateCells(size_t count) {
  const size_t blockBytes = largeBlockBytes(count);
  if (blockBytes == 0) return static_cast<CellEntry*>(std::calloc(count, sizeof(CellEntry)));
  void* block = kitAllocateLargeBlock(blockBytes);
  if (block) std::memset(block, 0, count * sizeof(CellEntry));
  return static_cast<CellEntry*>(block);
}

}  // namespace

bool cutCells() {
  const size_t count = static_cast<size_t>(app.cols) * static_cast<size_t>(app.rows);
  CellEntry* cells = allocateCells(count);
  if (!cells) return false;
  freeCells();
  app.cells = cells;
  app.cellArrayCount = static_cast<int>(count);
  return true;
}

namespace {

// Cell index's rectangle on the sheet.
CellRect cellRectAt(int index) { return cellRect(currentGrid(), index); }

}  // namespace

int drawCell(int index, int x, int y, int transparent) {
  const CellRect rect = cellRectAt(index);
  return kitDrawGraphicRect(x, y, rect.x, rect.y, rect.width, rect.height, app.sheet->handle, transparent);
}

int drawStretchedCell(int index, int x1, int y1, int x2, int y2, int transparent) {
  const CellRect rect = cellRectAt(index);
  return kitDrawStretchedGraphicRect(x1, y1, x2, y2, rect.x, rect.y, rect.width, rect.height, app.sheet->handle,
                                     transparent);
}

SheetPixels shownSheetPixels() {
  SheetPixels sheet;
  if (!app.sheet || kitGraphicView(app.sheet->handle, &sheet, &sheet.transparent) != 0) return SheetPixels{};
  return sheet;
}

GridGeometry currentGrid() { return GridGeometry{{app.cols, app.rows}, app.cellLayout}; }

void setCurrentGrid(const GridGeometry& grid) {
  app.cols = grid.cols;
  app.rows = grid.rows;
  app.cellLayout = grid;
}

bool currentGridIsDefault(int sheetWidth, int sheetHeight) {
  const GridGeometry grid = currentGrid();
  const bool spaced = grid.offsetX != 0 || grid.offsetY != 0 || grid.gapX != 0 || grid.gapY != 0;
  return !spaced && (app.gridLead == CountsLead || isDefaultGeometry(grid, sheetWidth, sheetHeight));
}

void useDefaultGrid(int cols, int rows, int sheetWidth, int sheetHeight) {
  setCurrentGrid(defaultGeometry(cols, rows, sheetWidth, sheetHeight));
  app.gridLead = CountsLead;
}

void freeCells() {
  const size_t blockBytes = largeBlockBytes(static_cast<size_t>(app.cellArrayCount));
  if (app.cells && blockBytes > 0) {
    kitFreeLargeBlock(app.cells, blockBytes);
  } else {
    std::free(app.cells);
  }
  app.cells = nullptr;
  app.cellArrayCount = 0;
}

int cellCount() { return app.cells ? app.cellArrayCount : 0; }
