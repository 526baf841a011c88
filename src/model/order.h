// The play order: the cells appended, in order, as cell numbers (index + 1)
// ended by a 0, at most kMaxSequenceEntries of them; a cell is marked while it
// has an entry.
#pragma once

// The last position before the first 0 at which values holds cellIndex + 1; -1 if none.
int lastOccurrence(const int* values, int cellIndex);
// Appends the cell and marks it, unless the order is full.
void registerCell(int index);
// Appends every cell that is not empty, row by row, while the order has room.
void registerFilledCells();
// Appends the cells from the order's last entry to this one, forwards or
// backwards, row by row: those in between when they are not empty, this one
// always. With an empty order, this one alone.
void registerRangeTo(int index);
// Empties the order and unmarks every cell.
void clearOrder();
