#pragma once

// The last position before the first 0 at which values holds cellIndex + 1; -1 if none.
int lastOccurrence(const int* values, int cellIndex);
