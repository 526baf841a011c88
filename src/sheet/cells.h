// The cell array: the sheet cut into cols x rows cells, row by row.
#pragma once

#include "app/app_state.h"
#include "sheet/grid_geometry.h"

// Cuts the sheet into the grid's cols x rows cells, each a graphic on the
// sheet's pixels; null when out of memory. The grid must cut whole cells.
ImageEntry* sliceSheet(const ImageEntry& sheet, const GridGeometry& grid);
// The grid geometry held in AppState, and setting it there.
GridGeometry currentGrid();
void setCurrentGrid(const GridGeometry& grid);
// Whether the grid in AppState is the one its counts alone give for a sheet
// of this size: no offset, no gap, and the cell size following the counts.
bool currentGridIsDefault(int sheetWidth, int sheetHeight);
// The geometry the counts alone give for the sheet, counts leading.
void useDefaultGrid(int cols, int rows, int sheetWidth, int sheetHeight);
// Frees the cell array and the graphics of its cells.
void freeCells();
// Makes cells (count records from sliceSheet) the cell array, freeing the old one.
void adoptCells(ImageEntry* cells, int count);
// Number of cells while the cell array exists, else 0.
int cellCount();
