/*
 * Finds a cell's latest place in a 0-ended list of indices plus one.
 */
#include "sheet/order.h"

#include "app/app_state.h"

int lastOccurrence(const int* values, int cellIndex) {
  if (!values) return -1;
  int last = -1;
  for (int p = 0; p <= kMaxSequenceEntries && values[p] != 0; ++p) {
    if (values[p] == cellIndex + 1) last = p;
  }
  return last;
}
