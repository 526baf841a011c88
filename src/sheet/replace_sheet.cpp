#include "sheet/replace_sheet.h"

#include <cstdlib>

#include "kit/kit.h"
#include "sheet/cells.h"
#include "sheet/intake.h"

bool replaceSheet(const DropInfo& drop) {
  ImageEntry* sheet = makeSheetEntry(drop);
  const bool slicing = app.cells != nullptr;
  ImageEntry* cells = sheet && slicing ? sliceSheet(*sheet, currentGrid()) : nullptr;
  if (!sheet || (slicing && !cells)) {
    std::free(sheet);
    kitDeleteGraphic(drop.handle);
    app.errorState = AllocationFailed;
    return false;
  }
  releaseSheet();
  app.sheet = sheet;
  if (!slicing) return true;
  const int count = app.cols * app.rows;
  for (int i = 0; i < count && i < cellCount(); ++i) {
    cells[i].flag = app.cells[i].flag;
    cells[i].sizeX = app.cells[i].sizeX;
    cells[i].sizeY = app.cells[i].sizeY;
  }
  adoptCells(cells, count);
  return true;
}
