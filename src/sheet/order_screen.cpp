// OrderScreen: left clicks append cells to the play order, right clicks take
// a cell's latest entry out; the order is listed as (across, down) pairs.
#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/cells.h"
#include "sheet/order.h"
#include "sheet/sheet_screens.h"
#include "ui/screen_texts.h"
#include "ui/widgets.h"

namespace {

constexpr int kEntriesPerPage = 54;
// A page holds three such columns.
constexpr int kEntriesPerColumn = 18;

const char* text(int column) { return ScreenTextTable[OrderScreen][column]; }

// Stores index + 1, because 0 ends the order: cell 0 is kept as 1. When the order is full the
// click changes nothing.
void registerCell(int index) {
  if (app.sequenceCount >= kMaxSequenceEntries) return;
  app.sequence[app.sequenceCount] = index + 1;
  ++app.sequenceCount;
  app.cells[index].flag = 1;
}

// With 3 5 3 2 0 and index 2, the last 3 is at k = 2; the shift leaves 3 5 2 0, and the cell keeps
// its mark because the 3 at position 0 is still there.
void removeLatestEntry(int index) {
  const int k = lastOccurrence(app.sequence, index);
  if (k >= 0) {
    // Everything after k moves one place forward, the ending 0 included.
    int p = k;
    // The bound keeps the shift out of the array's last slot.
    while (p + 1 < kSequenceSlots - 1 && app.sequence[p] != 0) {
      app.sequence[p] = app.sequence[p + 1];
      ++p;
    }
    app.sequence[p] = 0;
    if (app.sequenceCount >= 1) --app.sequenceCount;
  }
  if (lastOccurrence(app.sequence, index) == -1) app.cells[index].flag = 0;
}

// Takes clicks and draws in one pass, so a cell clicked now already shows its new mark. The
// division drops the remainder: 100 pixels over 3 columns give cells 33 wide, and the last pixel
// belongs to none.
void cellGrid(int left, int top, int right, int bottom, int cols, int rows) {
  const int pw = (right - left) / cols;
  const int ph = (bottom - top) / rows;
  // A cell one pixel wide or high has an empty rectangle: it can be neither
  // hit nor drawn, so a grid of such cells needs no pass at all.
  if (pw <= 1 || ph <= 1) return;
  for (int r = 0; r < rows; ++r) {
    const int y = top + r * ph;
    for (int c = 0; c < cols; ++c) {
      const int i = r * cols + c;
      const int x = left - 160 + c * pw;
      const int x2 = x + pw - 1;
      const int y2 = y + ph - 1;
      if (pressQuery(x, y, x2, y2, LeftSlot) == PressDown) registerCell(i);
      if (pressQuery(x, y, x2, y2, RightSlot) == PressDown && app.cells[i].flag == 1) removeLatestEntry(i);
      if (app.cells[i].flag == 1) {
        kitDrawBox(x, y, x2, y2, app.colorRed, 0);
        kitSetBlendMode(KitBlendAlpha, 150);
        kitDrawStretchedGraphic(x, y, x2, y2, app.cells[i].handle, 1);
        // Turned off again, so that what is drawn next is not blended as well.
        kitSetBlendMode(KitBlendNone, 0);
      } else {
        kitDrawStretchedGraphic(x, y, x2, y2, app.cells[i].handle, 1);
        kitDrawBox(x, y, x2, y2, app.fgColor, 0);
      }
    }
  }
}

// Fills downwards, then across: p = 20 lands in the second column, third row. An entry n = 6 with
// 4 columns reads as across 2, down 2. With an empty order last is -1 and nothing is drawn.
void listEntries(int first, int last) {
  const int labelWidth = kitFormatTextWidth(fixedTexts.plain, text(3));
  for (int position = first; position <= last; ++position) {
    const int p = position - first;
    const int n = app.sequence[position];
    kitDrawFormatText(330 + labelWidth * (1 + p / kEntriesPerColumn), 120 + 20 * (p % kEntriesPerColumn),
                      app.fgColor, fixedTexts.orderEntry, (n - 1) % app.cols + 1, (n - 1) / app.cols + 1);
  }
}

// OrderFirstPage turns to the second page by itself when the 55th entry arrives;
// OrderFirstPageStays, set by the previous-page button, does not, so the user can stay there. The
// second page falls back once fewer than 55 entries are left. A call that changes the page lists
// nothing.
void pagesAndList() {
  if (app.subState == OrderSecondPage) {
    if (app.sequenceCount < kEntriesPerPage + 1) {
      app.subState = OrderFirstPage;
    } else if (buttonClicked(fixedTexts.previousPage, 330, 100, 3)) {
      app.subState = OrderFirstPageStays;
    } else {
      listEntries(kEntriesPerPage, app.sequenceCount - 1);
    }
    return;
  }
  if ((app.subState == OrderFirstPage && app.sequenceCount == kEntriesPerPage + 1) ||
      (app.sequenceCount >= kEntriesPerPage + 1 && buttonClicked(fixedTexts.nextPage, 600, 100, 2))) {
    app.subState = OrderSecondPage;
  } else {
    listEntries(0, (app.sequenceCount < kEntriesPerPage ? app.sequenceCount : kEntriesPerPage) - 1);
  }
}

void takeStart() {
  app.setupLoadState = OrderStarted;
  kitClearScreen();  // nothing of this frame so far is shown
  app.screen = PlaybackScreen;
  // Ends even a completely full order with a 0.
  app.sequence[kMaxSequenceEntries] = 0;
  app.sliderX = kSliderNotPlaced;
  app.playState = StoppedLoopOff;
  app.noOutline = 0;
}

void goBack() {
  app.screen = SplitScreen;
  app.subState = kNoSubState;
  for (int slot = 0; slot < kSequenceSlots && app.sequence[slot] != 0; ++slot) app.sequence[slot] = 0;
  app.sequenceCount = 0;
  freeCells();
}

}  // namespace

void orderScreenLogic(int left, int top, int right, int bottom, int cols, int rows) {
  cellGrid(left, top, right, bottom, cols, rows);
  pagesAndList();
  // Worked out after the grid's clicks, so removing the last entry blocks the start button in this
  // same call.
  int& sequenceEmpty = app.sequence[kSequenceFlagSlot];
  if (app.sequence[0] == 0) {
    sequenceEmpty = 1;
  } else if (sequenceEmpty == 1) {
    sequenceEmpty = 0;
  }
  centreText(0, 160, text(5));
  // The button comes first in the condition, so it is queried even while the order is empty.
  const bool started = buttonClicked(text(5), app.anchorX, 390, 4) && sequenceEmpty == 0;
  // A setup being applied goes on without a click.
  if (started || app.setupLoadState == ApplyingSetup) {
    takeStart();
    return;
  }
  centreText(160, 320, text(6));
  if (buttonClicked(text(6), app.anchorX, 390, 5)) goBack();
}

void orderScreenDraw() {
  drawCentredText(0, 640, text(0), 30, app.fgColor);
  drawCentredText(0, 640, text(1), 50, app.fgColor);
  drawCentredText(0, 640, text(2), 70, app.fgColor);
  drawScreenText(330, 120, text(3), app.fgColor);
  if (app.subState == OrderSecondPage) drawButton(fixedTexts.previousPage, 330, 100);
  if (app.subState == OrderFirstPageStays) drawButton(fixedTexts.nextPage, 600, 100);
  if (app.sequence[kSequenceFlagSlot] == 1 && app.sequenceCount == 0) {
    drawCentredText(350, 600, text(7), 100, app.colorRed);
  } else if (app.sequenceCount == kMaxSequenceEntries) {
    drawCentredText(350, 600, text(4), 100, app.colorRed);
  }
  centreText(0, 160, text(5));
  drawButton(text(5), app.anchorX, 390);
  centreText(160, 320, text(6));
  drawButton(text(6), app.anchorX, 390);
}
