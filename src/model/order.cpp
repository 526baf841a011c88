/*
 * Keeps the order's entries, their holds, their count and the cells' marks in step. Both bulk
 * fills append through registerCell, so a new entry starts with a hold of 1 and its cell marked.
 */
#include "model/order.h"

#include "model/app_state.h"
#include "model/cells.h"

int lastOccurrence(const int* values, int cellIndex) {
  if (!values) return -1;
  int last = -1;
  // The bound takes in slot kMaxSequenceEntries, the one after a full order's last entry.
  for (int p = 0; p <= kMaxSequenceEntries && values[p] != 0; ++p) {
    if (values[p] == cellIndex + 1) last = p;
  }
  return last;
}

void registerCell(int index) {
  if (app.sequenceCount >= kMaxSequenceEntries) return;
  app.sequence[app.sequenceCount] = index + 1;
  app.holds[app.sequenceCount] = 1;
  ++app.sequenceCount;
  app.cells[index].flag = 1;
}

void registerFilledCells() {
  const int count = cellCount();
  const SheetPixels sheet = shownSheetPixels();
  const GridGeometry grid = currentGrid();
  // A full order ends the loop early, which spares the pixel tests of the cells left.
  for (int i = 0; i < count && app.sequenceCount < kMaxSequenceEntries; ++i) {
    if (!cellIsEmpty(sheet, grid, i, true)) registerCell(i);
  }
}

void registerRangeTo(int index) {
  // The last entry is the anchor; one that names no cell (a damaged loaded
  // order) anchors nothing.
  const int anchor = app.sequenceCount > 0 ? app.sequence[app.sequenceCount - 1] - 1 : -1;
  if (anchor >= 0 && anchor < cellCount() && anchor != index) {
    // From anchor 5 to index 2 the step is -1 and the loop visits 4 and 3.
    const int step = index > anchor ? 1 : -1;
    const SheetPixels sheet = shownSheetPixels();
    const GridGeometry grid = currentGrid();
    for (int i = anchor + step; i != index && app.sequenceCount < kMaxSequenceEntries; i += step) {
      if (!cellIsEmpty(sheet, grid, i, true)) registerCell(i);
    }
  }
  // Also reached when the anchor is this very cell, which then gets a second entry.
  registerCell(index);
}

void clearOrder() {
  for (int slot = 0; slot < kSequenceSlots && app.sequence[slot] != 0; ++slot) app.sequence[slot] = 0;
  app.sequenceCount = 0;
  app.holds = kHeldOnce;
  const int count = cellCount();
  for (int i = 0; i < count; ++i) app.cells[i].flag = 0;
}
