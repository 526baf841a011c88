// ReinsertScreen: the sheet replaced by a same-size image, the setup kept.
#include <cstdlib>

#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/cells.h"
#include "sheet/intake.h"
#include "sheet/sheet_screens.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

namespace {

const char* text(int column) { return ScreenTextTable[ReinsertScreen][column]; }

// The new sheet and its cells are made before the old ones go, so that without
// memory the old setup stays whole (and the banner asks to try again).
int replaceSheet(const DropInfo& drop) {
  ImageEntry* sheet = makeSheetEntry(drop);
  ImageEntry* cells = sheet ? sliceSheet(*sheet, app.cols, app.rows, sheet->sizeX, sheet->sizeY) : nullptr;
  if (!cells) {
    // sheet is null here if its own allocation failed, which free accepts. The drop's graphic has
    // no other owner yet, so it is released as well.
    std::free(sheet);
    kitDeleteGraphic(drop.handle);
    app.errorState = 2;
    return 0;
  }
  const int count = app.cols * app.rows;
  // Marks and sizes are copied while the old cells still exist; adoptCells below puts the new ones
  // in their place. Both counts bound the copy.
  for (int i = 0; i < count && i < cellCount(); ++i) {
    cells[i].flag = app.cells[i].flag;
    cells[i].sizeX = app.cells[i].sizeX;
    cells[i].sizeY = app.cells[i].sizeY;
  }
  releaseSheet();
  app.sheet = sheet;
  adoptCells(cells, count);
  return 1;
}

}  // namespace

void reinsertScreenLogic() {
  kitAcceptDrops(1);
  centreText(0, 640, text(1));
  if (buttonClicked(text(1), app.anchorX, 400, 2)) {
    // A nonzero replaceMode leads back to the transparent screen, zero to playback.
    if (app.replaceMode != 0) {
      app.screen = TransparentScreen;
      app.replaceMode = 0;
    } else {
      app.screen = PlaybackScreen;
    }
    kitAcceptDrops(0);
    return;
  }
  if (!oneDropWaiting()) return;
  DropInfo drop{};
  if (takeDrops(&drop, 1)) {
    // Without memory the screen and replaceMode stay as they are, so another drop can be tried.
    if (replaceSheet(drop)) {
      app.replaceMode = 0;
      app.screen = PlaybackScreen;
      app.subState = 0;
      kitAcceptDrops(0);
    }
  } else {
    // 2 brings up the refusal line in replace mode; otherwise subState picks the line from
    // DropScreen's texts.
    if (app.replaceMode != 0) app.replaceMode = 2;
    app.subState = 2;
  }
  // Reached after success and refusal alike: drops still waiting are discarded.
  kitForgetDrops();
  kitClearScreen();
}

void reinsertScreenDraw() {
  if (app.replaceMode != 0) {
    drawCentredText(0, 640, text(2), 200, app.fgColor);
    if (app.replaceMode == 2) drawCentredText(0, 640, text(3), 280, app.fgColor);
  } else {
    centreText(0, 640, fixedTexts.acrossTemplate);
    kitDrawFormatText(app.anchorX, 200, app.fgColor, fixedTexts.acrossNumber, app.sheet->sizeX);
    kitDrawFormatText(app.anchorX, 220, app.fgColor, fixedTexts.downNumber, app.sheet->sizeY);
    drawCentredText(0, 640, text(0), 270, app.fgColor);
    // subState is an index into DropScreen's texts, where 0 means no message.
    if (app.subState != 0) {
      drawCentredText(0, 640, ScreenTextTable[DropScreen][app.subState], 290, app.fgColor);
      drawCentredText(0, 640, ScreenTextTable[DropScreen][3], 310, app.fgColor);
    }
  }
  centreText(0, 640, text(1));
  drawButton(text(1), app.anchorX, 400);
}
