// The setup that plays, as one value: the grid the sheet's cells are cut with,
// the play order with each entry's hold, the speed, the loop switch and
// ping-pong. The playback screen plays one (playedAnimation), a saved entry
// reads into one, the command line builds one from its arguments, and every
// export writes one.
#pragma once

#include <array>

#include "model/grid_geometry.h"
#include "model/play_clock.h"

constexpr int kMaxSequenceEntries = 108;
// Entry i of an order shows for holds[i] times the frames per cell.
using EntryHolds = std::array<int, kMaxSequenceEntries>;
// Every entry of the order shows for one run of the frames per cell until its hold is set.
constexpr EntryHolds kHeldOnce = [] {
  EntryHolds holds{};
  holds.fill(kShortestHold);
  return holds;
}();
// The playback screen starts with its knob mid-bar: 60 - 90 / 3 frames a cell.
constexpr int kStartingFramesPerCell = 30;

struct Animation {
  GridGeometry grid;
  int length = 0;                       // entries of the order
  int cells[kMaxSequenceEntries] = {};  // entry i shows cell cells[i], numbered from 1 row by row
  EntryHolds holds = kHeldOnce;
  int framesPerCell = kStartingFramesPerCell;  // 60 Hz frames an entry held once shows
  bool once = false;                           // plays once; else loops
  bool pingPong = false;
};

inline PlayOrder playOrderOf(const Animation& animation) {
  return PlayOrder{animation.holds.data(), animation.length, animation.framesPerCell, animation.pingPong};
}
