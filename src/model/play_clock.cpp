/*
 * Finds the entry for a tick by adding up the steps' lengths from the start of the run. Only
 * playFrame moves the caller's tick.
 */
#include "model/play_clock.h"

bool playsBack(const PlayOrder& order) { return order.pingPong && order.length > 1; }

int stepCount(const PlayOrder& order) { return playsBack(order) ? 2 * order.length - 2 : order.length; }

// With 4 entries there are 6 steps: step 4 gives 8 - 2 - 4 = 2 and step 5 gives 1.
int entryOfStep(const PlayOrder& order, int step) { return step < order.length ? step : 2 * order.length - 2 - step; }

int stepTicks(const PlayOrder& order, int step) {
  return order.holds[entryOfStep(order, step)] * order.framesPerCell;
}

int stepStart(const PlayOrder& order, int step) {
  int start = 0;
  for (int s = 0; s < step; ++s) start += stepTicks(order, s);
  return start;
}

int stepAtTick(const PlayOrder& order, int tick) {
  const int steps = stepCount(order);
  int end = 0;
  for (int step = 0; step < steps; ++step) {
    end += stepTicks(order, step);
    if (tick < end) return step;
  }
  return steps;
}

int playFrame(const PlayOrder& order, bool loop, int& tick, bool& stopped) {
  int step = stepAtTick(order, tick);
  // The call that finds the run over already shows the first entry again and leaves tick at 1.
  if (step == stepCount(order)) {
    tick = 0;
    step = 0;
    if (!loop) stopped = true;
  }
  ++tick;
  return entryOfStep(order, step);
}
