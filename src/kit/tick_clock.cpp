#include "kit/tick_clock.h"

#include "kit/kit.h"

void startTickClock(TickClock& clock, std::uint64_t counterFrequency, std::uint64_t firstDue) {
  clock.counterPerTick = counterFrequency / kTicksPerSecond;
  if (clock.counterPerTick == 0) clock.counterPerTick = 1;
  clock.nextTickDue = firstDue;
}

int takeTicksOwed(TickClock& clock, std::uint64_t now) {
  // A late present (a busy machine) catches up on the ticks it owes, up to a
  // quarter of a second; after a longer stall (the window paused while
  // inactive, a page in a hidden tab) the clock starts again from now instead
  // of running the missed ticks in a burst.
  constexpr std::uint64_t kMostTicksOwed = kTicksPerSecond / 4;
  if (now < clock.nextTickDue) return 0;
  const std::uint64_t owed = 1 + (now - clock.nextTickDue) / clock.counterPerTick;
  if (owed > kMostTicksOwed) {
    clock.nextTickDue = now + clock.counterPerTick;
    return 1;
  }
  clock.nextTickDue += owed * clock.counterPerTick;
  return static_cast<int>(owed);
}
