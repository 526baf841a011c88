// `kavrin --export OUT.json SHEET ...`: the atlas of the sheet's animations,
// its cells cut and its setups read as the screens do.
#pragma once

#include <string>
#include <vector>

#include "export/export_source.h"
#include "kit/status.h"

struct AtlasRequest {
  std::string out;
  std::string sheet;
  int setup = 0;           // a saved entry (1 = newest), or 0
  bool allSetups = false;  // every saved entry of the sheet's size
  GridRequest grid;        // else the grid and its order
  std::vector<int> order;
  bool orderAll = false;  // every cell that shows something
  bool guess = false;     // the grid read from the sheet in place of grid
  std::string name;  // the grid's animation; empty: the sheet's file name without extension
  int framesPerCell = 0;
  bool once = false;
};

// Writes the atlas through a temporary name; on failure nothing new is at out.
// A note for standard error (entries skipped for their size) goes to note.
Status exportAtlas(const AtlasRequest& request, std::string& note);

// The atlas of the animation the running program plays, its cells as they are
// cut and the sheet named by its file name (written beside the atlas), through a
// temporary name as exportAtlas writes.
Status exportPlayedAtlas(const std::string& out, int framesPerCell, bool once);
