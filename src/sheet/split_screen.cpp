// SplitScreen: how many cells the sheet holds across and down.
#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/cells.h"
#include "sheet/intake.h"
#include "sheet/number_field.h"
#include "sheet/sheet_screens.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

namespace {

constexpr int kFieldRowY = 300;

const char* text(int column) { return ScreenTextTable[SplitScreen][column]; }

bool wentDown(int key) { return app.keyCounters[key] == 1; }

// X0: where the template "12345×12345" starts, centred left of the sheet.
int fieldRowLeft() {
  centreText(0, app.viewLeft, text(5));
  return app.anchorX;
}

int numberWidth(int n) { return kitFormatTextWidth(fixedTexts.number, n); }

// The fields are 45 pixels wide and start at x0 and x0 + 71. Choosing a field, even the active
// one, resets editing to 0, which selects its whole number. Enter, or a left press elsewhere,
// leaves both fields.
void activateFields(int x0) {
  if (pressQuery(x0, kFieldRowY, x0 + 45, kFieldRowY + 20, LeftSlot) == PressDown) {
    app.activeField = AcrossField;
    app.editing = 0;
  } else if (pressQuery(x0 + 71, kFieldRowY, x0 + 116, kFieldRowY + 20, LeftSlot) == PressDown) {
    app.activeField = DownField;
    app.editing = 0;
  } else if (app.keyCounters[kLeftButtonSlot] == 1 || wentDown(KitKeyEnter)) {
    app.activeField = NoField;
    app.editing = 0;
  }
}

// The digits end at base + 36 and the caret moves in steps of 9. With a width of 27, leftEdge is
// base + 9, and the caret can stand at base + 9, 18, 27 or 36.
void editActiveField(int x0, int width) {
  int& n = app.activeField == AcrossField ? app.cols : app.rows;
  const int base = app.activeField == AcrossField ? x0 : x0 + 71;
  const int rightEnd = base + 36;
  const int leftEdge = rightEnd - width;
  // The whole number is selected: an erase key empties it, an arrow only places the caret, and a
  // digit replaces it, so 12 becomes 5 when 5 is typed. Returning here keeps the same key press
  // from also editing the number below.
  if (app.editing == 0) {
    if (eraseKeyHeld()) {
      n = 0;
      app.editing = 1;
      app.caretX = rightEnd;
    } else if (wentDown(KitKeyRight)) {
      app.caretX = rightEnd;
      app.editing = 1;
    } else if (wentDown(KitKeyLeft)) {
      app.caretX = leftEdge;
      app.editing = 1;
    } else if (readTypedDigit()) {
      n = app.typedDigit;
      app.caretX = rightEnd;
      app.editing = 1;
    }
    return;
  }
  if (wentDown(KitKeyLeft) && leftEdge < app.caretX && app.caretX <= rightEnd) app.caretX -= 9;
  // At n == 0 the field is drawn empty, so there is no digit to step over.
  if (wentDown(KitKeyRight) && leftEdge <= app.caretX && app.caretX < rightEnd && n != 0) app.caretX += 9;
  if (wentDown(KitKeyBackspace) && n != 0) {
    n = editNumber(n, base, deleteLeft);
    if (n == 0) {
      app.caretX = rightEnd;
    } else {
      fitCaret(n, base);
    }
  }
  if (wentDown(KitKeyDelete) && n != 0 && app.caretX != rightEnd) {
    n = editNumber(n, base, deleteRight);
    // The number is right-aligned, so losing a digit on the caret's right moves the digits before
    // it 9 pixels right, and the caret follows: in 123 with the caret after the 1 at base + 18,
    // deleting the 2 leaves 13 and moves the caret to base + 27.
    app.caretX += 9;
    if (n == 0) {
      app.caretX = rightEnd;
    } else {
      fitCaret(n, base);
    }
  }
  if (readTypedDigit()) n = editNumber(n, base, insertDigit);
}

void takeNext() {
  const int count = app.cols * app.rows;
  // Cut first: if this fails, neither the screen nor the old cells have changed.
  ImageEntry* cells = sliceSheet(*app.sheet, app.cols, app.rows, app.sheet->sizeX, app.sheet->sizeY);
  if (!cells) {
    app.errorState = AllocationFailed;  // the counts stay for another try
    return;
  }
  // 55 is one more than a page of the order holds: an order that long opens on its first page
  // without turning by itself.
  app.subState = app.sequenceCount < 55 ? OrderFirstPage : OrderFirstPageStays;
  app.screen = OrderScreen;
  app.activeField = NoField;
  app.editing = 0;
  // The loaded marks go into app.cells, so the new cells must be adopted before the loop.
  adoptCells(cells, count);
  if (app.setupLoadState == ApplyingSetup && app.loadedCellFlags) {
    for (int i = 0; i < count && i < app.loadedCellFlagCount; ++i) app.cells[i].flag = app.loadedCellFlags[i];
  }
}

// Grid lines over the view, and in red the strips no whole cell covers.
void drawSplitGrid(int cols, int rows, int left, int top, int right, int bottom) {
  if (cols >= 2) {
    // Integer division leaves a rest: 320 pixels over 7 columns give p = 45, the cells end at 315,
    // and the red box covers the last 5.
    const int p = (right - left) / cols;
    for (int i = 1; i < cols; ++i) kitDrawLine(left + p * i, top, left + p * i, bottom, app.fgColor, 1);
    // A large sheet's view is reduced to 320 pixels across, so with more columns p can be 0 and
    // the box would cover all of it.
    if (cols <= 320) kitDrawBox(left + p * cols, top, right, bottom, app.colorRed, 1);
  }
  if (rows >= 2) {
    const int q = (bottom - top) / rows;
    for (int j = 1; j < rows; ++j) kitDrawLine(left, top + q * j, right, top + q * j, app.fgColor, 1);
    if (rows <= 240) kitDrawBox(left, top + q * rows, right, bottom, app.colorRed, 1);
  }
}

}  // namespace

void splitScreenLogic() {
  const int x0 = fieldRowLeft();
  const int widthCols = numberWidth(app.cols);
  const int widthRows = numberWidth(app.rows);
  activateFields(x0);
  spinArrows(x0 + 45, kFieldRowY, x0 + 54, kFieldRowY + 20, app.cols);
  spinArrows(x0 + 116, kFieldRowY, x0 + 125, kFieldRowY + 20, app.rows);
  if (app.activeField != NoField) editActiveField(x0, app.activeField == AcrossField ? widthCols : widthRows);
  // A count may be 0 while its field is being edited; with no field active it goes back to 1, one
  // count per call.
  if (app.activeField == NoField) {
    if (app.cols == 0) {
      app.cols = 1;
    } else if (app.rows == 0) {
      app.rows = 1;
    }
  }
  centreText(0, 640, text(8));
  if (buttonClicked(text(8), app.anchorX, 440, 2)) {
    app.screen = ConfirmScreen;
    app.subState = ConfirmEntered;
    return;
  }
  centreText(0, 640, text(6));
  const bool clicked = buttonClicked(text(6), app.anchorX, 380, 3) != 0;
  // A cell must be at least 2 pixels across and down (the counts are at least 1
  // here: the press of a click lies outside the fields).
  const bool cellsLargeEnough = clicked && app.cols > 0 && app.rows > 0 && app.sheet->sizeX / app.cols > 1 &&
                                app.sheet->sizeY / app.rows > 1;
  // A setup being applied passes without the click and without the size test.
  if (cellsLargeEnough || app.setupLoadState == ApplyingSetup) takeNext();
}

void splitScreenDraw() {
  drawCentredText(0, 640, text(0), 50, app.fgColor);
  drawCentredText(0, 640, text(9), 70, app.fgColor);
  drawCentredText(0, 640, text(7), 90, app.colorRed);
  // Drawn before the grid, so that the lines lie on top of it.
  showSheet();
  drawSplitGrid(app.cols, app.rows, app.viewLeft, app.viewTop, app.viewRight, app.viewBottom);
  drawTripleFrame(app.viewLeft, app.viewTop, app.viewRight, app.viewBottom);
  drawCentredText(app.viewRight, 640, text(1), 180, app.fgColor);
  drawScreenFormatText(app.anchorX, 200, app.fgColor, fixedTexts.acrossNumber, app.sheet->sizeX);
  drawScreenFormatText(app.anchorX, 220, app.fgColor, fixedTexts.downNumber, app.sheet->sizeY);
  centreText(0, 640, text(6));
  drawButton(text(6), app.anchorX, 380);
  centreText(0, 640, text(8));
  drawButton(text(8), app.anchorX, 440);
  drawCentredText(0, app.viewLeft, text(2), 180, app.fgColor);
  drawCentredText(0, app.viewLeft, text(3), 200, app.fgColor);
  drawCentredText(0, app.viewLeft, text(4), 220, app.fgColor);

  const int x0 = fieldRowLeft();
  const int y0 = kFieldRowY;
  const int widthCols = numberWidth(app.cols);
  const int widthRows = numberWidth(app.rows);
  // Runs from 0 to 59, and the caret shows from 30 on: half of every 60 draws. A right arrow
  // counter of 30 or more keeps it shown.
  if (++app.frameTick == 60) app.frameTick = 0;
  const char* number = fixedTexts.number;
  const bool caretShown = app.frameTick >= 30 || app.keyCounters[KitKeyRight] >= 30;
  switch (app.activeField) {
    case NoField:
      app.layoutY = kFieldRowY;
      kitDrawBox(x0, y0, x0 + 44, y0 + 19, app.fgColor, 0);
      kitDrawBox(x0 + 71, y0, x0 + 115, y0 + 19, app.fgColor, 0);
      kitDrawText(x0 + 54, y0 + 3, fixedTexts.times, app.fgColor);
      kitDrawFormatText(x0 + 36 - widthCols, y0 + 3, app.fgColor, number, app.cols);
      kitDrawFormatText(x0 + 107 - widthRows, y0 + 3, app.fgColor, number, app.rows);
      return;
    case AcrossField:
      kitDrawBox(x0, y0, x0 + 44, y0 + 19, app.fgColor, 1);
      kitDrawText(x0 + 54, y0 + 3, fixedTexts.times, app.fgColor);
      kitDrawBox(x0 + 71, y0, x0 + 115, y0 + 19, app.fgColor, 0);
      // A selected number is white on blue, and the caret is put at its right end.
      if (app.editing == 0) {
        kitDrawBox(x0 + 36 - widthCols, y0, x0 + 35, y0 + 19, app.colorBlue, 1);
        kitDrawFormatText(x0 + 36 - widthCols, y0 + 3, app.colorWhite, number, app.cols);
        app.caretX = x0 + 36;
      } else if (app.cols != 0) {
        // Skipped for a count of 0, which shows as an empty field while editing.
        kitDrawFormatText(x0 + 36 - widthCols, y0 + 3, app.bgColor, number, app.cols);
      }
      if (caretShown) kitDrawLine(app.caretX, 300, app.caretX, 320, app.bgColor, 1);
      kitDrawFormatText(x0 + 107 - widthRows, y0 + 3, app.fgColor, number, app.rows);
      return;
    case DownField:
      kitDrawBox(x0, y0, x0 + 44, y0 + 19, app.fgColor, 0);
      kitDrawText(x0 + 54, y0 + 3, fixedTexts.times, app.fgColor);
      kitDrawBox(x0 + 71, y0, x0 + 115, y0 + 19, app.fgColor, 1);
      kitDrawFormatText(x0 + 36 - widthCols, y0 + 3, app.fgColor, number, app.cols);
      if (app.editing == 0) {
        kitDrawBox(x0 + 107 - widthRows, y0, x0 + 106, y0 + 19, app.colorBlue, 1);
        kitDrawFormatText(x0 + 107 - widthRows, y0 + 3, app.colorWhite, number, app.rows);
        // x0 + 107 is this field's right end: 71 + 36, as in editActiveField.
        app.caretX = x0 + 107;
      } else if (app.rows != 0) {
        kitDrawFormatText(x0 + 107 - widthRows, y0 + 3, app.bgColor, number, app.rows);
      }
      if (caretShown) kitDrawLine(app.caretX, 300, app.caretX, 320, app.bgColor, 1);
      return;
  }
}
