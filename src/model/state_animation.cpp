/*
 * Copies the setup between AppState and an Animation; the order's length is measured by its first
 * 0 on the way out and written to sequenceCount on the way in.
 */
#include "model/state_animation.h"

#include <algorithm>

#include "model/app_state.h"
#include "model/cells.h"

// Three pixels make one frame: 0 pixels along gives 60, 30 gives 50.
int framesPerCell() { return 60 - (app.sliderX - app.sliderLeft) / 3; }

bool playsInALoop() { return app.playState == StoppedLoopOn || app.playState == PlayingLoop; }

Animation playedAnimation() {
  Animation animation;
  animation.grid = currentGrid();
  while (animation.length < kMaxSequenceEntries && app.sequence[animation.length] != 0) ++animation.length;
  std::copy(app.sequence, app.sequence + animation.length, animation.cells);
  animation.holds = app.holds;
  animation.framesPerCell = framesPerCell();
  animation.once = !playsInALoop();
  animation.pingPong = app.pingPong;
  return animation;
}

void putAnimation(const Animation& animation) {
  setCurrentGrid(animation.grid);
  std::copy(animation.cells, animation.cells + animation.length, app.sequence);
  // Zeroes one slot past the last possible entry too, so a full order still ends in 0.
  std::fill(app.sequence + animation.length, app.sequence + kMaxSequenceEntries + 1, 0);
  app.sequenceCount = animation.length;
  app.holds = animation.holds;
  app.pingPong = animation.pingPong;
}
