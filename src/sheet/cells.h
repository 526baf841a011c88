// The cell array: the sheet cut into cols x rows cells, row by row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
// The grid that the sheet's own pixels show, pixels of the transparent colour
// (0x00RRGGBB) counting as background when one is given; nullopt when no
// grid is clear or it would not cut whole cells, with the reason in why.
std::optional<GridGeometry> guessSheetGrid(const ImageEntry& sheet, std::optional<std::uint32_t> transparent,
                                           std::string* why);
// The geometry the counts alone give for the sheet, counts leading.
void useDefaultGrid(int cols, int rows, int sheetWidth, int sheetHeight);
// Frees the cell array and the graphics of its cells.
void freeCells();
// Makes cells (count records from sliceSheet) the cell array, freeing the old one.
void adoptCells(ImageEntry* cells, int count);
// Number of cells while the cell array exists, else 0.
int cellCount();
