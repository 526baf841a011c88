// A saved entry's grid geometry on its rows line, after the down count and one
// space: "cell W H offset X Y gap X Y". A reader that takes the first word of
// the rows line reads the counts alone and cuts by them.
#pragma once

#include <string>
#include <string_view>

#include "sheet/grid_geometry.h"

// The tail for the geometry, without the space that parts it from the count.
std::string gridTailText(const GridGeometry& grid);
// Reads a tail: the three words each followed by two whole numbers of up to
// five digits, separated by blanks, in this order and nothing else; the cell
// size, offset and gap go into grid. False, with grid untouched, otherwise.
bool readGridTail(std::string_view tail, GridGeometry& grid);
