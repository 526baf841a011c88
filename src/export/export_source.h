// The sheet, the split and the play order of an export, taken the way the
// program takes them: the sheet as a dropped file, a saved setup through the
// list file's reader, the cells cut as the split screen cuts them.
// Each returns 0 done, or 1 with message ("where: what") set.
#pragma once

#include <string>
#include <vector>

// Loads the sheet as a file dropped on the window is loaded; its graphics
// carry the kit's transparent colour in force at the time.
int loadExportSheet(const std::string& path, std::string& message);
// Takes the split and order of list entry k (1 = newest), which must be for a
// sheet of this size.
int useSavedSetup(int k, std::string& message);
// Takes the split and the order (cell numbers from 1, row by row) as given;
// cells must be at least 2 x 2 pixels, as the split screen requires.
int useGrid(int cols, int rows, const std::vector<int>& order, std::string& message);
// Cuts the sheet into the cells of the split.
int cutExportCells(std::string& message);
// Releases the sheet, its cells and the loaded setup.
void releaseExportSource();
