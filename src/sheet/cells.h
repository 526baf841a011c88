// The cell array: the sheet cut into cols x rows cells, row by row.
#pragma once

#include "app/app_state.h"

// Cuts the sheet into cols x rows cells of (width / cols) x (height / rows)
// pixels, each a graphic on the sheet's pixels; null when out of memory.
ImageEntry* sliceSheet(const ImageEntry& sheet, int cols, int rows, int width, int height);
// Frees the cell array and the graphics of its cells.
void freeCells();
// Makes cells (count records from sliceSheet) the cell array, freeing the old one.
void adoptCells(ImageEntry* cells, int count);
// Number of cells while the cell array exists, else 0.
int cellCount();
