// The sheet, the split and the play order of an export, taken the way the
// program takes them: the sheet as a dropped file, a saved setup through the
// list file's reader, the cells cut as the split screen cuts them.
// Each fails with a reason that says where and what ("entry 2 is missing").
#pragma once

#include <string>
#include <vector>

#include "kit/status.h"

// Loads the sheet as a file dropped on the window is loaded; its graphics
// carry the kit's transparent colour in force at the time.
Status loadExportSheet(const std::string& path);
// Takes the split and order of list entry k (1 = newest), which must be for a
// sheet of this size.
Status useSavedSetup(int k);
// Takes the split and the order (cell numbers from 1, row by row) as given;
// cells must be at least 2 x 2 pixels, as the split screen requires.
Status useGrid(int cols, int rows, const std::vector<int>& order);
// Cuts the sheet into the cells of the split.
Status cutExportCells();
// Releases the sheet, its cells and the loaded setup.
void releaseExportSource();
