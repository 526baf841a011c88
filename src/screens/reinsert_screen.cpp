// ReinsertScreen: the sheet replaced by a same-size image, the setup kept.
#include "kit/kit.h"
#include "model/app_state.h"
#include "screens/sheet_screens.h"
#include "sheet/intake.h"
#include "sheet/replace_sheet.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr Button kBackButton = centredButton(&ScreenTextTable[ReinsertScreen][1], 0, 640, 400, 2);

}  // namespace

// Drops are accepted anew on each pass and switched off on both ways out, Back and a successful
// replacement; a refused file leaves the screen open for another.
void reinsertScreenLogic() {
  kitAcceptDrops(1);
  if (clicked(kBackButton)) {
    // The mode also tells which screen Back returns to, so it is reset only after that choice.
    if (app.replaceMode != ReplaceAny) {
      app.screen = TransparentScreen;
      app.replaceMode = ReplaceAny;
    } else {
      app.screen = PlaybackScreen;
    }
    kitAcceptDrops(0);
    return;
  }
  if (!oneDropWaiting()) return;
  DropInfo drop{};
  if (takeDrops(&drop, 1)) {
    // The new pixel image becomes softImage only with the new sheet, so that
    // a colour pick always reads the pixels shown.
    if (replaceSheet(drop)) {
      keepTakenFile();
      app.replaceMode = ReplaceAny;
      app.screen = PlaybackScreen;
      app.subState = kNoSubState;
      kitAcceptDrops(0);
    } else {
      dropTakenFile();
    }
  } else {
    // ReplaceAny must stay, since reinsertScreenDraw picks its layout by it: there a refusal shows
    // through subState, otherwise through ReplaceMismatch.
    if (app.replaceMode != ReplaceAny) app.replaceMode = ReplaceMismatch;
    app.subState = DropRefused;
  }
  kitForgetDrops();
  kitClearScreen();
}

void reinsertScreenDraw() {
  if (app.replaceMode != ReplaceAny) {
    drawCentredText(0, 640, screenText(ReinsertScreen, 2), 200, app.fgColor);
    if (app.replaceMode == ReplaceMismatch) drawCentredText(0, 640, screenText(ReinsertScreen, 3), 280, app.fgColor);
  } else {
    // Centring the template sets app.anchorX, where both size lines then start.
    centreText(0, 640, fixedTexts.acrossTemplate);
    drawScreenFormatText(app.anchorX, 200, app.fgColor, fixedTexts.acrossNumber, app.sheet->sizeX);
    drawScreenFormatText(app.anchorX, 220, app.fgColor, fixedTexts.downNumber, app.sheet->sizeY);
    drawCentredText(0, 640, screenText(ReinsertScreen, 0), 270, app.fgColor);
    if (app.subState != DropWaiting) {
      // subState is the column in DropScreen's row of texts, so any value but DropWaiting that is
      // current here needs a text there.
      drawCentredText(0, 640, ScreenTextTable[DropScreen][app.subState], 290, app.fgColor);
      drawCentredText(0, 640, ScreenTextTable[DropScreen][kInsertAgainColumn], 310, app.fgColor);
    }
  }
  draw(kBackButton);
}
