// ConfirmScreen: shows the sheet; yes goes on, no discards it, or load a saved setup.
#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/intake.h"
#include "sheet/sheet_screens.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

void confirmScreenLogic() {
  const char* const* texts = ScreenTextTable[ConfirmScreen];
  if (buttonClicked(texts[3], 250, 380, 2)) {
    // Until the first draw has fitted the view, a yes click is dropped and the rest of the logic
    // still runs.
    if (app.subState != ConfirmEntered) {
      app.screen = SplitScreen;
      app.subState = kNoSubState;
      return;
    }
  } else if (buttonClicked(texts[4], 360, 380, 3)) {
    app.screen = DropScreen;
    app.subState = DropWaiting;
    releaseSheet();
    // Nothing reads the discarded sheet's pixels any more.
    if (app.softImage != 0) kitDeletePixelImage(app.softImage);
    // Zeroed so that the test above finds no image to delete a second time.
    app.softImage = 0;
    return;
  }
  // Called before app.anchorX is read, as in confirmScreenDraw, so that the click test and the
  // drawn button use the same position.
  centreText(0, 640, texts[5]);
  // After a failed load the load button takes no clicks; yes and no, tested above, still do.
  if (app.subState == ConfirmLoadFailed) return;
  if (buttonClicked(texts[5], app.anchorX, 410, 4)) {
    app.screen = LoadScreen;
    app.subState = LoadListToRead;
  }
}

void confirmScreenDraw() {
  // The first draw after entry only fits the view; texts, sheet and buttons appear from the next
  // call on, which finds ConfirmShown.
  if (app.subState == ConfirmEntered) {
    fitView();
    app.subState = ConfirmShown;
    return;
  }
  const char* const* texts = ScreenTextTable[ConfirmScreen];
  const int lineY[] = {50, 70, 90};
  for (int column = 0; column < 3; ++column) {
    drawCentredText(0, 640, texts[column], lineY[column], app.fgColor);
  }
  showSheet();
  drawTripleFrame(app.viewLeft, app.viewTop, app.viewRight, app.viewBottom);
  drawButton(texts[3], 250, 380);
  drawButton(texts[4], 360, 380);
  centreText(0, 640, texts[5]);
  drawButton(texts[5], app.anchorX, 410);
  if (app.subState == ConfirmLoadFailed) {
    drawCentredText(0, 640, texts[6], 440, app.colorRed);
  }
}
