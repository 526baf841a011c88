// Which entry of the play order shows at each tick of the 60 Hz clock: every
// entry shows its hold times the frames per cell, and a ping-pong order plays
// forward and then back without showing its two ends twice (1 2 3 4 3 2, then
// 1 again). A run through the order is its steps, each showing one entry. The
// playback screen, the exports and the atlas all time the order by this rule.
#pragma once

// Holds run from once to nine times the frames per cell.
constexpr int kShortestHold = 1;
constexpr int kLongestHold = 9;

// An order as it plays. holds has one whole number per entry.
struct PlayOrder {
  const int* holds = nullptr;
  int length = 0;  // entries, at least 1
  int framesPerCell = 1;
  bool pingPong = false;
};

// Whether the order plays back as well as forward: ping-pong with two entries or more.
bool playsBack(const PlayOrder& order);
// The steps of one run: the entries, and with ping-pong the way back without its ends.
int stepCount(const PlayOrder& order);
// The entry (0-based) that step shows.
int entryOfStep(const PlayOrder& order, int step);
// The 60 Hz ticks that step shows its entry.
int stepTicks(const PlayOrder& order, int step);
// The tick at which step begins, from the start of the run.
int stepStart(const PlayOrder& order, int step);
// The step on screen at tick of the run, or stepCount when the run is over.
int stepAtTick(const PlayOrder& order, int tick);
// One frame of playing from tick: the entry it shows, with tick moved on. Past
// the end of the run the run starts again from its first entry, and a
// once-through run (loop false) stops there: stopped becomes true.
int playFrame(const PlayOrder& order, bool loop, int& tick, bool& stopped);
