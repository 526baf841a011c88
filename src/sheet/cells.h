// The cell array: the sheet cut into cols x rows cells, row by row. A cell is
// a rectangle of the sheet's graphic, drawn and read in place.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "sheet/grid_geometry.h"

// Makes the grid's cells, none registered, the cell array in place of the old
// one; false, the old array kept, when out of memory. The grid must cut the
// sheet into whole cells.
bool cutCells(const GridGeometry& grid);
// Cell index's rectangle on the sheet, by the grid the cells were cut with.
CellRect cellRectAt(int index);
// Draws cell index as kitDrawGraphic and kitDrawStretchedGraphic draw a graphic.
int drawCell(int index, int x, int y, int transparent);
int drawStretchedCell(int index, int x1, int y1, int x2, int y2, int transparent);
// Cell index's pixels in place, as kitGraphicView gives a graphic's.
int cellView(int index, const std::uint32_t** pixels, int* stride, KitColor* transparent);
// The grid geometry held in AppState, and setting it there.
GridGeometry currentGrid();
void setCurrentGrid(const GridGeometry& grid);
// Whether the grid in AppState is the one its counts alone give for a sheet
// of this size: no offset, no gap, and the cell size following the counts.
bool currentGridIsDefault(int sheetWidth, int sheetHeight);
// The geometry the counts alone give for the sheet, counts leading.
void useDefaultGrid(int cols, int rows, int sheetWidth, int sheetHeight);
// Frees the cell array.
void freeCells();
// Number of cells while the cell array exists, else 0.
int cellCount();
