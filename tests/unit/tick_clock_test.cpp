// The program's clock against a counter: ticks fall due every 1/60 s, a late
// look catches up on what it owes, and a long stall starts the clock again.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/tick_clock.h"

namespace {

constexpr std::uint64_t kPerTick = 1000;
constexpr std::uint64_t kFrequency = kPerTick * kTicksPerSecond;

TEST(TickClock, TicksFallDueAtTheirTimesAndALateLookCatchesUp) {
  struct Look {
    std::uint64_t now;
    int owed;
  };
  // The first tick due at 500: looks on either side of each tick's time.
  const Look looks[] = {
      {0, 0},      {499, 0},   {500, 1},   {1000, 0},  {1499, 0}, {1500, 1},
      {4700, 3},   // three due (2500, 3500, 4500)
      {5499, 0},   {5500, 1},
      {20400, 14}, // up to a quarter of a second is caught up
  };
  TickClock clock;
  startTickClock(clock, kFrequency, 500);
  for (const Look& look : looks) EXPECT_EQ(takeTicksOwed(clock, look.now), look.owed) << "at " << look.now;
}

TEST(TickClock, AStallLongerThanAQuarterSecondStartsTheClockAgainFromNow) {
  TickClock clock;
  startTickClock(clock, kFrequency, 500);
  EXPECT_EQ(takeTicksOwed(clock, 500 + kPerTick * kTicksPerSecond), 1);  // a second late: one tick, not sixty
  const std::uint64_t now = 500 + kPerTick * kTicksPerSecond;
  EXPECT_EQ(takeTicksOwed(clock, now + kPerTick - 1), 0);
  EXPECT_EQ(takeTicksOwed(clock, now + kPerTick), 1);
}

}  // namespace
