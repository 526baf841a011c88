// TransparentScreen: a press on the shown sheet picks the transparent colour.
#include "kit/kit.h"
#include "model/app_state.h"
#include "model/input_snapshot.h"
#include "screens/sheet_screens.h"
#include "sheet/intake.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr Button kBackButton = centredButton(&ScreenTextTable[TransparentScreen][1], 0, 640, 400, 2);

// The sheet pixel under the mouse: the view rectangle's stretch undone. The
// view's right and bottom edge lines map one past the sheet; they take its last
// column or row.
void pickColour() {
  int column = (app.mouseX - app.viewLeft) * app.sheet->sizeX / (app.viewRight - app.viewLeft);
  int row = (app.mouseY - app.viewTop) * app.sheet->sizeY / (app.viewBottom - app.viewTop);
  if (column >= app.sheet->sizeX) column = app.sheet->sizeX - 1;
  if (row >= app.sheet->sizeY) row = app.sheet->sizeY - 1;
  int red = 0, green = 0, blue = 0, alpha = 0;
  kitPixelImageColor(app.softImage, column, row, &red, &green, &blue, &alpha);
  app.pickedRed = red;
  app.pickedGreen = green;
  app.pickedBlue = blue;
  kitSetTransparentColor(red, green, blue);
}

}  // namespace

void transparentScreenLogic() {
  const bool inView = app.viewLeft <= app.mouseX && app.mouseX <= app.viewRight && app.viewTop <= app.mouseY &&
                      app.mouseY <= app.viewBottom;
  if (wentDown(kLeftButtonSlot) && inView) {
    pickColour();
    app.replaceMode = ReplaceSameFile;
    app.screen = ReinsertScreen;
    app.subState = DropWaiting;
    return;
  }
  if (clicked(kBackButton)) app.screen = PlaybackScreen;
}

void transparentScreenDraw() {
  drawCentredText(0, 640, screenText(TransparentScreen, 0), 80, app.fgColor);
  if (app.sheet->sizeX <= 320 && app.sheet->sizeY <= 240) {
    kitDrawGraphic(app.viewLeft, app.viewTop, app.sheet->handle, 1);
  } else {
    kitDrawStretchedGraphic(app.viewLeft, app.viewTop, app.viewRight - 1, app.viewBottom - 1, app.sheet->handle, 1);
  }
  drawTripleFrame(thisFrame(), sheetView());
  draw(kBackButton);
}
