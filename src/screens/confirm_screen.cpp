// ConfirmScreen: shows the sheet; yes goes on, no discards it, or load a saved setup.
#include "kit/kit.h"
#include "model/app_state.h"
#include "screens/sheet_screens.h"
#include "sheet/intake.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr Button kYesButton = placedButton(&ScreenTextTable[ConfirmScreen][3], 250, 380, 2);
constexpr Button kNoButton = placedButton(&ScreenTextTable[ConfirmScreen][4], 360, 380, 3);
// Drawn also while a load failed, when it does not react.
constexpr Button kLoadButton = centredButton(&ScreenTextTable[ConfirmScreen][5], 0, 640, 410, 4);

}  // namespace

void confirmScreenLogic() {
  if (clicked(kYesButton)) {
    if (app.subState != ConfirmEntered) {
      app.screen = SplitScreen;
      app.subState = kNoSubState;
      return;
    }
  } else if (clicked(kNoButton)) {
    app.screen = DropScreen;
    app.subState = DropWaiting;
    releaseSheet();
    // Nothing reads the discarded sheet's pixels any more.
    if (app.softImage != 0) kitDeletePixelImage(app.softImage);
    app.softImage = 0;
    return;
  }
  if (app.subState == ConfirmLoadFailed) return;
  if (clicked(kLoadButton)) {
    app.screen = LoadScreen;
    app.subState = LoadListToRead;
  }
}

void confirmScreenDraw() {
  if (app.subState == ConfirmEntered) {
    fitView();
    app.subState = ConfirmShown;
    return;
  }
  const int lineY[] = {50, 70, 90};
  for (int column = 0; column < 3; ++column) {
    drawCentredText(0, 640, screenText(ConfirmScreen, column), lineY[column], app.fgColor);
  }
  showSheet();
  drawTripleFrame(thisFrame(), sheetView());
  draw(kYesButton);
  draw(kNoButton);
  draw(kLoadButton);
  if (app.subState == ConfirmLoadFailed) {
    drawCentredText(0, 640, screenText(ConfirmScreen, 6), 440, app.colorRed);
  }
}
