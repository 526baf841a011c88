// The rules of a grid geometry: where its cells lie, whether it cuts a sheet
// into whole cells, and how counts and cell size are kept in step while either
// is edited.
#pragma once

#include <string>

#include "model/grid_geometry.h"
#include "model/rect.h"

// Which of the two the user set last: the other follows it.
enum GridLead : int {
  CountsLead = 0,  // the cell size is the largest that the counts fit
  SizeLead = 1,    // the counts are how many whole cells of the size fit
  GridAsGiven = 2,  // loaded or read from the sheet: nothing follows until an edit
};

// A cell's rectangle on the sheet.
using CellRect = Rect;

// Counts from the sheet's size divided, truncating; no offset, no gap.
GridGeometry defaultGeometry(int cols, int rows, int sheetWidth, int sheetHeight);
// Whether the geometry is the one its counts give with no offset and no gap:
// a cut the counts alone describe.
bool isDefaultGeometry(const GridGeometry& grid, int sheetWidth, int sheetHeight);
// Cell index's rectangle on the sheet, the cells counted row by row from 0.
CellRect cellRect(const GridGeometry& grid, int index);
// Why a grid cannot cut a sheet; None when it can.
enum class CutProblem {
  None,
  CountsOutOfRange,  // a count under 1 or over 999
  UnderTwoPixels,    // cells under 2 x 2 pixels
  PastTheSheet,      // a negative offset or gap, or cells reaching past the sheet's edge
};
// The one rule for a cut the program makes: 1 to 999 cells across and down,
// each at least 2 x 2 pixels, offset and gap from 0, the last cell ending
// inside the sheet. The split screen, the export, a loaded geometry and the
// guess all take it.
CutProblem cutProblem(const GridGeometry& grid, int sheetWidth, int sheetHeight);
// The problem as words for a message, naming the sheet's size.
std::string cutProblemText(CutProblem problem, int sheetWidth, int sheetHeight);
// The geometry with the follower recomputed from the leader. Counts lead: the
// largest cell size the counts fit after the offset and the gaps (0 when a count
// is 0 or none fits). Size leads: how many whole cells fit, 1 to 999 (0 while
// the size is 0 and there is no gap). As given: unchanged.
GridGeometry keptInStep(GridGeometry grid, GridLead lead, int sheetWidth, int sheetHeight);
// The lead after an edit from before to after: the counts when they changed,
// else the size when it changed, else as it was; an offset or gap edited in a
// geometry as given makes the size lead.
GridLead leadAfterEdit(const GridGeometry& before, const GridGeometry& after, GridLead lead);
