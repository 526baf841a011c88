// What a saved entry's rows line may carry after its down count and one space,
// in this order, each part only when the setup uses it:
//   "cell W H offset X Y gap X Y"  the grid geometry
//   "hold H H ..."                 the hold of every entry of the order
//   "pingpong"                     the order plays forward and back
// A reader that takes the first word of the rows line reads the counts alone
// and cuts by them, each entry shown once, forward.
#pragma once

#include <string>
#include <string_view>

#include "model/app_state.h"
#include "model/grid_geometry.h"

struct RowsTail {
  bool gridGiven = false;
  GridGeometry grid;  // its cell size, offset and gap, when given
  int holdCount = 0;  // 0: no holds written, each entry shows once
  int holds[kMaxSequenceEntries] = {};
  bool pingPong = false;
};

// The tail, without the space that parts it from the count; empty when the
// setup uses none of its parts.
std::string rowsTailText(const RowsTail& tail);
// Reads a tail: its parts in this order, words separated by blanks, and nothing
// else; at least one part. The geometry's numbers are whole numbers of up to
// five digits, the holds 1 to 9, at most one per entry an order holds. False,
// with tail untouched, otherwise.
bool readRowsTail(std::string_view text, RowsTail& tail);
