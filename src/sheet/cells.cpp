#include "sheet/cells.h"

#include <cstdlib>

#include "kit/kit.h"
#include "kit/memory.h"

namespace {

// A zeroed array of records. A large one asks for huge pages: a million cells'
// records then cost a few hundred page faults instead of tens of thousands.
ImageEntry* allocateRecords(size_t count) {
  auto* records = static_cast<ImageEntry*>(std::calloc(count, sizeof(ImageEntry)));
  const size_t bytes = count * sizeof(ImageEntry);
  if (records && bytes >= (8u << 20)) kitAdviseHugePages(records, bytes);
  return records;
}

}  // namespace

ImageEntry* sliceSheet(const ImageEntry& sheet, int cols, int rows, int width, int height) {
  const int cellWidth = width / cols;
  const int cellHeight = height / rows;
  const size_t count = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  ImageEntry* cells = allocateRecords(count);
  if (!cells) return nullptr;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ImageEntry& cell = cells[static_cast<size_t>(r) * cols + c];
      cell.handle = kitSubGraphic(c * cellWidth, r * cellHeight, cellWidth, cellHeight, sheet.handle);
      cell.sizeX = cellWidth;
      cell.sizeY = cellHeight;
    }
  }
  return cells;
}

void freeCells() {
  if (!app.cells) return;
  // Nothing else holds the cells' graphics, so they go with the array.
  for (int i = 0; i < app.cellArrayCount; ++i) {
    if (app.cells[i].handle > 0) kitDeleteGraphic(app.cells[i].handle);
  }
  std::free(app.cells);
  app.cells = nullptr;
  app.cellArrayCount = 0;
}

void adoptCells(ImageEntry* cells, int count) {
  freeCells();
  app.cells = cells;
  app.cellArrayCount = cells ? count : 0;
}

int cellCount() { return app.cells ? app.cellArrayCount : 0; }
