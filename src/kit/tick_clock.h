// The program's clock of kTicksPerSecond ticks, read against a counter of the
// system's (any unit): how many ticks fall due by now.
#pragma once

#include <cstdint>

struct TickClock {
  std::uint64_t counterPerTick = 1;
  std::uint64_t nextTickDue = 0;
};

// The first tick falls due at firstDue; counterFrequency is the counter's units a second.
void startTickClock(TickClock& clock, std::uint64_t counterFrequency, std::uint64_t firstDue);
// The ticks due by now, taken off the clock.
int takeTicksOwed(TickClock& clock, std::uint64_t now);
