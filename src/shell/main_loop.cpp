#include "shell/main_loop.h"

#include <cstdlib>

#include "kit/kit.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "model/input_snapshot.h"
#include "sheet/follow.h"
#include "shell/dispatch.h"
#include "texts/screen_texts.h"
#include "widgets/widgets.h"

namespace {

void drawAllocationBanner() {
  drawScreenText(100, 200, fixedTexts.bannerFailed, app.colorWhite);
  drawScreenText(100, 210, fixedTexts.bannerRetry, app.colorWhite);
  drawScreenText(100, 220, fixedTexts.bannerPressEnter, app.colorWhite);
}

// One tick of the clock: clear, input snapshot, logic and drawing; 1 once the
// loop is to end (Escape).
int runTick() {
  kitClearScreen();
  takeInputSnapshot();
  if (app.keyCounters[KitKeyEscape] != 0) return 1;
  kitGetMousePosition(&app.mouseX, &app.mouseY);
  if (app.errorState == AllocationFailed) {
    drawAllocationBanner();
  } else {
    followFrame();
    dispatchFrame();
    drawFollowMessage();
    // Frames are not shown while a saved setup is applied; a banner raised on
    // the way ends the load, so that it shows.
    if (app.errorState == AllocationFailed) app.setupLoadState = NoSetupLoad;
  }
  if (app.keyCounters[KitKeyEnter] >= 1) app.errorState = NoError;
  return 0;
}

}  // namespace

int programStart() {
  if (loadScreenTexts() != 0) return -1;
  kitSetWindowTitle("Kavrin ~animation mode~");
  if (kitStart() == -1) return -1;
  app.colorWhite = kitColor(255, 255, 255);
  app.colorBlack = kitColor(0, 0, 0);
  app.colorBlue = kitColor(0, 0, 255);
  app.colorRed = kitColor(255, 0, 0);
  app.fgColor = app.colorWhite;
  app.bgColor = app.colorBlack;
  app.rowFont = kitCreateFont(15, 5);  // a failure only affects the saved-setup rows
  return 0;
}

int loopPass() {
  if (kitProcessMessages() != 0) return 1;
  if (runTick() != 0) return 1;
  // Frames computed while a saved setup is applied are not shown.
  if (app.setupLoadState != ApplyingSetup) kitFlip();
  return 0;
}

int windowPass() {
  // Messages wait for a tick to take them: a key tapped or a button clicked
  // between two presents that owe no tick still reaches the next one.
  const int owed = kitTicksOwed();
  if (owed > 0 && kitProcessMessages() != 0) return 1;
  for (int tick = 0; tick < owed; ++tick) {
    if (runTick() != 0) return 1;
  }
  // Ticks while a saved setup is applied are neither shown nor paced: they
  // follow one another at once, each with its messages, as long as it lasts.
  while (app.setupLoadState == ApplyingSetup) {
    if (kitProcessMessages() != 0 || runTick() != 0) return 1;
  }
  kitFlip();
  return 0;
}

int programShutdown() {
  stopFollowing();
  std::free(app.sheet);
  app.sheet = nullptr;
  freeCells();
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = nullptr;
  if (app.softImage != 0) kitDeletePixelImage(app.softImage);
  app.softImage = 0;
  kitEnd();
  return 0;
}
