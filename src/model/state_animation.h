// The setup in AppState as one Animation, and an Animation put into AppState:
// the one place where the state's fields (cols, rows, cellLayout, sequence,
// sequenceCount, holds, pingPong, the knob and the loop switch) and the value
// meet.
#pragma once

#include "model/animation.h"

// The frames an entry held once shows, by the speed knob's place on its bar.
int framesPerCell();
// Whether the loop switch is on, playing or not.
bool playsInALoop();
// What the playback screen plays: its order (the slots before the first 0),
// each entry's hold and ping-pong, at the knob's speed, once or looped by the
// loop switch, in the cells as cut.
Animation playedAnimation();
// Puts animation's grid, order, holds and ping-pong into AppState; the order's
// flag slot is left to its screen. The speed and the loop switch stay as the
// playback screen's controls have them: a saved setup keeps neither.
void putAnimation(const Animation& animation);
