// The play clock as a table: the entry on screen at each frame of playing,
// with holds and ping-pong, once through and looped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/play_clock.h"

namespace {

struct Case {
  const char* what;
  std::vector<int> holds;
  int framesPerCell;
  bool pingPong;
  bool loop;
  // The entry (0-based) shown by each frame from tick 0; "s" after the frame
  // at which a once-through run stops (it shows the first entry).
  const char* shown;
};

std::string played(const Case& c, int frames) {
  const PlayOrder order{c.holds.data(), static_cast<int>(c.holds.size()), c.framesPerCell, c.pingPong};
  std::string shown;
  int tick = 0;
  bool stopped = false;
  for (int frame = 0; frame < frames && !stopped; ++frame) {
    shown += std::to_string(playFrame(order, c.loop, tick, stopped));
  }
  if (stopped) shown += "s";
  return shown;
}

TEST(PlayClock, EntryOnScreenAtEachFrame) {
  const Case cases[] = {
      {"one entry, looped", {1}, 2, false, true, "0000000"},
      {"one entry, once", {1}, 2, false, false, "000s"},
      {"one entry held x3, once", {3}, 2, false, false, "0000000s"},
      {"one entry, ping-pong plays it alone", {1}, 2, true, false, "000s"},
      {"two entries, looped", {1, 1}, 2, false, true, "001100110"},
      {"two entries, once", {1, 1}, 2, false, false, "00110s"},
      {"two entries, ping-pong: the ends are not repeated", {1, 1}, 2, true, true, "001100110"},
      {"two entries, ping-pong, once", {1, 1}, 2, true, false, "00110s"},
      {"two entries, the second held x2", {1, 2}, 1, false, true, "0110110"},
      {"two entries, the second held x2, ping-pong, once", {1, 2}, 1, true, false, "0110s"},
      {"four entries, the third held x2, looped", {1, 1, 2, 1}, 1, false, true, "01223012230"},
      {"four entries, the third held x2, ping-pong, looped", {1, 1, 2, 1}, 1, true, true, "0122322101223221"},
      {"four entries, the third held x2, ping-pong, once", {1, 1, 2, 1}, 1, true, false, "012232210s"},
      {"four entries, the third held x2, once", {1, 1, 2, 1}, 1, false, false, "012230s"},
      {"every hold x9", {9, 9}, 1, false, false, "0000000001111111110s"},
  };
  for (const Case& c : cases) {
    const std::string expected = c.shown;
    const int frames = static_cast<int>(expected.size()) - (expected.back() == 's' ? 1 : 0);
    EXPECT_EQ(played(c, frames), expected) << c.what;
  }
}

// Four entries, the third held x2, ping-pong, 6 frames a cell: 1 2 3 3 4 3 3 2
// in ticks of 6, then 1 again.
TEST(PlayClock, TheStepsOfAHeldPingPongOrderBeginEverySixTicksOrTwelve) {
  const int holds[] = {1, 1, 2, 1};
  const PlayOrder order{holds, 4, 6, true};
  ASSERT_EQ(stepCount(order), 6);
  const int entries[] = {0, 1, 2, 3, 2, 1};
  const int starts[] = {0, 6, 12, 24, 30, 42, 48};
  for (int step = 0; step < 6; ++step) {
    EXPECT_EQ(entryOfStep(order, step), entries[step]) << step;
    EXPECT_EQ(stepStart(order, step), starts[step]) << step;
    EXPECT_EQ(stepTicks(order, step), starts[step + 1] - starts[step]) << step;
    EXPECT_EQ(stepAtTick(order, starts[step]), step) << step;
    EXPECT_EQ(stepAtTick(order, starts[step + 1] - 1), step) << step;
  }
  EXPECT_EQ(stepAtTick(order, 48), 6) << "the run is over";
}

}  // namespace
