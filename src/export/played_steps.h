// An animation as it plays, step by step: each step of one run through the
// play order (model/play_clock.h) shows one entry, whose cell is a rectangle
// of the sheet, for the entry's hold. Every export takes its frames from this
// walk: the painted frames, the atlas and Godot's SpriteFrames.
#pragma once

#include "model/animation.h"
#include "model/grid_rules.h"
#include "model/play_clock.h"

// A ping-pong order of 108 entries plays 214 steps.
constexpr int kMaxPlayedSteps = 2 * kMaxSequenceEntries - 2;

struct PlayedStep {
  int entry;      // of the order, from 0
  int cell;       // of the grid, from 0, row by row
  CellRect rect;  // the cell on the sheet
  int hold;       // the entry's hold: it shows hold x the frames per cell
  int ticks;      // of the 60 Hz clock
};

// Calls show with each step of one run of animation's order, in play order.
template <typename Show>
void forEachPlayedStep(const Animation& animation, Show show) {
  const PlayOrder order = playOrderOf(animation);
  for (int step = 0; step < stepCount(order); ++step) {
    const int entry = entryOfStep(order, step);
    const int cell = animation.cells[entry] - 1;
    show(PlayedStep{entry, cell, cellRect(animation.grid, cell), animation.holds[entry], stepTicks(order, step)});
  }
}
