/*
 * Each call of takeInputSnapshot lengthens the count of what is down and zeroes the count of what
 * is up.
 */
#include "model/input_snapshot.h"

#include <climits>

#include "kit/kit.h"
#include "model/app_state.h"

namespace {

// Counts frames held; stops at the largest int instead of wrapping.
void count(int& counter, bool down) {
  if (!down) {
    counter = 0;
  } else if (counter < INT_MAX) {
    ++counter;
  }
}

}  // namespace

int takeInputSnapshot() {
  char keys[256];
  kitGetKeyState(keys);
  int buttons = kitGetMouseButtons();
  for (int slot = 0; slot < 256; ++slot) count(app.keyCounters[slot], keys[slot] == 1);
  count(app.keyCounters[kLeftButtonSlot], (buttons & KitMouseLeft) != 0);
  count(app.keyCounters[kRightButtonSlot], (buttons & KitMouseRight) != 0);
  return 0;
}

// A key held over three snapshots counts 1, 2, 3, so this holds after the first alone.
bool wentDown(int slot) { return app.keyCounters[slot] == 1; }
