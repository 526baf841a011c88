// DropScreen: waits for one image file dropped on the window.
#include "kit/kit.h"
#include "model/app_state.h"
#include "screens/sheet_screens.h"
#include "sheet/intake.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

void dropScreenLogic() {
  kitAcceptDrops(1);
  kitShowPointer(1);
  if (!oneDropWaiting()) return;
  DropInfo drop{};
  if (takeDrops(&drop, 1)) {
    // Without memory for the record the banner asks to try again, here.
    if (buildSheet(drop)) {
      app.screen = ConfirmScreen;
      app.subState = ConfirmEntered;
      kitAcceptDrops(0);
    } else {
      kitDeleteGraphic(drop.handle);
    }
  } else {
    app.subState = DropRefused;
  }
  kitForgetDrops();
  kitClearScreen();
}

void dropScreenDraw() {
  drawCentredText(0, 640, ScreenTextTable[DropScreen][app.subState], 230, app.fgColor);
  if (app.subState == DropTooMany || app.subState == DropRefused) {
    drawCentredText(0, 640, ScreenTextTable[DropScreen][kInsertAgainColumn], 120, app.fgColor);
  }
  if (app.subState == DropRefused) {
    drawCentredText(0, 640, ScreenTextTable[DropScreen][kRenameHintColumn], 140, app.fgColor);
  }
}
