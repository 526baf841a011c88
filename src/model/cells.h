// The cell array: the sheet cut into cols x rows cells, row by row. A cell is
// a rectangle of the sheet's graphic, drawn and read in place. The array lives
// from the split screen's Next to the order screen's return, and the split's
// fields cannot change in between: the grid in AppState is the one its cells
// are cut with.
#pragma once

#include <cstdint>

#include "model/app_state.h"
#include "model/grid_geometry.h"
#include "model/sheet_pixels.h"

// Makes the cells of the grid in AppState, none registered, the cell array in
// place of the old one; false, the old array kept, when out of memory. The
// grid must cut the sheet into whole cells.
bool cutCells();
// Draws cell index as kitDrawGraphic and kitDrawStretchedGraphic draw a graphic.
int drawCell(int index, int x, int y, int transparent);
int drawStretchedCell(int index, int x1, int y1, int x2, int y2, int transparent);
// The loaded sheet's pixels in place, with its graphic's transparent colour;
// no pixels while no sheet is loaded.
SheetPixels shownSheetPixels();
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
