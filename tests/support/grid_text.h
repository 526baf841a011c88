// A grid geometry in a test's messages, as its eight numbers.
#pragma once

#include <ostream>
#include <string>

#include "model/grid_geometry.h"

inline std::string describe(const GridGeometry& g) {
  return std::to_string(g.cols) + "x" + std::to_string(g.rows) + " cell " + std::to_string(g.cellWidth) + "x" +
         std::to_string(g.cellHeight) + " offset " + std::to_string(g.offsetX) + "," + std::to_string(g.offsetY) +
         " gap " + std::to_string(g.gapX) + "," + std::to_string(g.gapY);
}

// How GoogleTest prints a geometry that an assertion compares.
inline void PrintTo(const GridGeometry& g, std::ostream* out) { *out << describe(g); }
