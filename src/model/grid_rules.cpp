/*
 * Does the arithmetic that ties a grid's counts, cell size, offset and gap to the sheet's size. An
 * edit passes through leadAfterEdit, which decides whether counts or cell size rule, and
 * keptInStep then recomputes the other side. That result can still be uncuttable, so cutProblem is
 * the separate test of whether the cells can be cut, and cutProblemText words its answer. Nothing
 * here keeps state: each function works from its arguments alone.
 */
#include "model/grid_rules.h"

namespace {

// The largest cell length that count cells fit in a sheet length, or 0.
int fittingLength(int count, int sheetLength, int offset, int gap) {
  if (count <= 0) return 0;
  // Only the gaps between cells count, one fewer than the cells: 4 cells on 100 pixels with offset
  // 2 and gap 1 leave 95, so each is 23 long.
  const long long room = static_cast<long long>(sheetLength) - offset - static_cast<long long>(count - 1) * gap;
  return room > 0 ? static_cast<int>(room / count) : 0;
}

// How many whole cells of length fit (1 to kMaxSplit), or 0 when the length
// and the gap are both 0.
int fittingCount(int length, int sheetLength, int offset, int gap) {
  const long long pitch = static_cast<long long>(length) + gap;
  if (pitch <= 0) return 0;
  // The last cell needs no gap after it, so one gap is added before dividing: length 16 and gap 2
  // on 70 pixels give 72 / 18 = 4, where 70 / 18 would lose a cell.
  const long long count = (static_cast<long long>(sheetLength) - offset + gap) / pitch;
  // A cell too long for the sheet still gives 1, which cutProblem then reports as past the sheet.
  return count < 1 ? 1 : count > kMaxSplit ? kMaxSplit : static_cast<int>(count);
}

// Whether count cells of length, after offset and with gap between, end
// inside the sheet length (count at least 1, length, offset and gap from 0).
bool endsInside(int count, int length, int offset, int gap, int sheetLength) {
  if (offset < 0 || gap < 0) return false;
  const long long end = static_cast<long long>(offset) + static_cast<long long>(count) * length +
                        static_cast<long long>(count - 1) * gap;
  return end <= sheetLength;
}

}  // namespace

GridGeometry defaultGeometry(int cols, int rows, int sheetWidth, int sheetHeight) {
  GridGeometry grid;
  grid.cols = cols;
  grid.rows = rows;
  grid.cellWidth = cols > 0 ? sheetWidth / cols : 0;
  grid.cellHeight = rows > 0 ? sheetHeight / rows : 0;
  return grid;
}

bool isDefaultGeometry(const GridGeometry& grid, int sheetWidth, int sheetHeight) {
  return grid == defaultGeometry(grid.cols, grid.rows, sheetWidth, sheetHeight);
}

CellRect cellRect(const GridGeometry& grid, int index) {
  // Needs cols of at least 1, as it divides by it. With 4 columns, index 5 is column 1, row 1.
  const int c = index % grid.cols, r = index / grid.cols;
  return {grid.offsetX + c * (grid.cellWidth + grid.gapX), grid.offsetY + r * (grid.cellHeight + grid.gapY),
          grid.cellWidth, grid.cellHeight};
}

CutProblem cutProblem(const GridGeometry& grid, int sheetWidth, int sheetHeight) {
  // Tested first because endsInside relies on a count of at least 1.
  if (grid.cols < 1 || grid.rows < 1 || grid.cols > kMaxSplit || grid.rows > kMaxSplit) {
    return CutProblem::CountsOutOfRange;
  }
  if (grid.cellWidth < 2 || grid.cellHeight < 2) return CutProblem::UnderTwoPixels;
  if (!endsInside(grid.cols, grid.cellWidth, grid.offsetX, grid.gapX, sheetWidth) ||
      !endsInside(grid.rows, grid.cellHeight, grid.offsetY, grid.gapY, sheetHeight)) {
    return CutProblem::PastTheSheet;
  }
  return CutProblem::None;
}

std::string cutProblemText(CutProblem problem, int sheetWidth, int sheetHeight) {
  const std::string sheet = std::to_string(sheetWidth) + "x" + std::to_string(sheetHeight) + " sheet";
  switch (problem) {
    case CutProblem::CountsOutOfRange:
      return "the sheet is split 1 to " + std::to_string(kMaxSplit) + " cells across and down";
    case CutProblem::UnderTwoPixels:
      return "cells of the " + sheet + " would be smaller than 2x2 pixels";
    case CutProblem::PastTheSheet:
      return "the cells reach past the " + sheet;
    case CutProblem::None:
      break;
  }
  return "";
}

GridGeometry keptInStep(GridGeometry grid, GridLead lead, int sheetWidth, int sheetHeight) {
  if (lead == GridAsGiven) return grid;
  if (lead == CountsLead) {
    // Becomes 0 when offset and gaps use up the sheet; cutProblem rejects that as under two
    // pixels.
    grid.cellWidth = fittingLength(grid.cols, sheetWidth, grid.offsetX, grid.gapX);
    grid.cellHeight = fittingLength(grid.rows, sheetHeight, grid.offsetY, grid.gapY);
  } else {
    grid.cols = fittingCount(grid.cellWidth, sheetWidth, grid.offsetX, grid.gapX);
    grid.rows = fittingCount(grid.cellHeight, sheetHeight, grid.offsetY, grid.gapY);
  }
  return grid;
}

GridLead leadAfterEdit(const GridGeometry& before, const GridGeometry& after, GridLead lead) {
  // Counts are compared first, so they lead when an edit changes both counts and cell size.
  if (before.cols != after.cols || before.rows != after.rows) return CountsLead;
  if (before.cellWidth != after.cellWidth || before.cellHeight != after.cellHeight) return SizeLead;
  const bool spacingEdited = before.offsetX != after.offsetX || before.offsetY != after.offsetY ||
                             before.gapX != after.gapX || before.gapY != after.gapY;
  // A grid taken as given would ignore new spacing in keptInStep, so the cell size is held and the
  // counts are refitted.
  return lead == GridAsGiven && spacingEdited ? SizeLead : lead;
}
