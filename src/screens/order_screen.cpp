// OrderScreen: left clicks append cells to the play order, right clicks take
// a cell's latest entry out; the order is listed as (across, down) pairs.
// Below Start and Back, "All" (the A key) appends every cell that shows
// something and "Clear" (Backspace) empties the order; a Shift-click appends
// a range.
#include "kit/kit.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "model/input_snapshot.h"
#include "model/order.h"
#include "screens/sheet_screens.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr int kEntriesPerPage = 54;
constexpr int kEntriesPerColumn = 18;

// Buttons of the screen: Start and Back, All and Clear, each centred over its
// span of the bottom rows, and the page buttons over the list.
constexpr Button kStartButton = centredButton(&ScreenTextTable[OrderScreen][5], 0, 160, 390, 4);
constexpr Button kBackButton = centredButton(&ScreenTextTable[OrderScreen][6], 160, 320, 390, 5);
constexpr Button kAllButton = centredButton(&ScreenTextTable[OrderScreen][8], 0, 160, 430, 6);
constexpr Button kClearButton = centredButton(&ScreenTextTable[OrderScreen][9], 160, 320, 430, 7);
constexpr Button kPreviousPageButton = placedButton(&fixedTexts.previousPage, 330, 100, 3);
constexpr Button kNextPageButton = placedButton(&fixedTexts.nextPage, 600, 100, 2);

bool shiftHeld() { return app.keyCounters[KitKeyLeftShift] > 0 || app.keyCounters[KitKeyRightShift] > 0; }

// Appends many entries at once. Passing the 55th entry on the first page turns
// to the second, as appending the 55th alone does.
template <typename Append>
void registerMany(Append append) {
  const int before = app.sequenceCount;
  append();
  if (app.subState == OrderFirstPage && before <= kEntriesPerPage && app.sequenceCount > kEntriesPerPage) {
    app.subState = OrderSecondPage;
  }
}

// All and Clear run before the cell grid and the list are drawn, so the frame
// shows their result. A cleared order starts on the first page again, which
// turns by itself.
void orderTools() {
  if (clicked(kAllButton) || wentDown(KitKeyA)) registerMany(registerFilledCells);
  if (clicked(kClearButton) || wentDown(KitKeyBackspace)) {
    clearOrder();
    app.subState = OrderFirstPage;
  }
}

void removeLatestEntry(int index) {
  const int k = lastOccurrence(app.sequence, index);
  if (k >= 0) {
    // Everything after k moves one place forward, the ending 0 included, and
    // the holds with their entries.
    int p = k;
    while (p + 1 < kSequenceSlots - 1 && app.sequence[p] != 0) {
      app.sequence[p] = app.sequence[p + 1];
      if (p + 1 < kMaxSequenceEntries) app.holds[p] = app.holds[p + 1];
      ++p;
    }
    app.sequence[p] = 0;
    if (app.sequenceCount >= 1) --app.sequenceCount;
  }
  if (lastOccurrence(app.sequence, index) == -1) app.cells[index].flag = 0;
}

void cellGrid(int left, int top, int right, int bottom, int cols, int rows) {
  const int pw = (right - left) / cols;
  const int ph = (bottom - top) / rows;
  // A cell one pixel wide or high has an empty rectangle: it can be neither
  // hit nor drawn, so a grid of such cells needs no pass at all.
  if (pw <= 1 || ph <= 1) return;
  const WidgetFrame frame = thisFrame();
  for (int r = 0; r < rows; ++r) {
    const int y = top + r * ph;
    for (int c = 0; c < cols; ++c) {
      const int i = r * cols + c;
      const int x = left - 160 + c * pw;
      const int x2 = x + pw - 1;
      const int y2 = y + ph - 1;
      const Rect cell = rectBetween(x, y, x2, y2);
      if (pressQuery(frame, cell, LeftSlot) == PressDown) {
        if (shiftHeld()) {
          registerMany([i] { registerRangeTo(i); });
        } else {
          registerCell(i);
        }
      }
      if (pressQuery(frame, cell, RightSlot) == PressDown && app.cells[i].flag == 1) removeLatestEntry(i);
      if (app.cells[i].flag == 1) {
        kitDrawBox(x, y, x2, y2, app.colorRed, 0);
        kitSetBlendMode(KitBlendAlpha, 150);
        drawStretchedCell(i, x, y, x2, y2, 1);
        kitSetBlendMode(KitBlendNone, 0);
      } else {
        drawStretchedCell(i, x, y, x2, y2, 1);
        kitDrawBox(x, y, x2, y2, app.fgColor, 0);
      }
    }
  }
}

void listEntries(int first, int last) {
  const int labelWidth = formattedTextWidth(screenText(OrderScreen, 3));
  for (int position = first; position <= last; ++position) {
    const int p = position - first;
    const int n = app.sequence[position];
    const int x = 330 + labelWidth * (1 + p / kEntriesPerColumn), y = 120 + 20 * (p % kEntriesPerColumn);
    const int across = (n - 1) % app.cols + 1, down = (n - 1) / app.cols + 1;
    if (app.holds[position] == 1) {
      kitDrawFormatText(x, y, app.fgColor, fixedTexts.orderEntry, across, down);
    } else {
      kitDrawFormatText(x, y, app.fgColor, fixedTexts.heldOrderEntry, across, down, app.holds[position]);
    }
  }
}

void pagesAndList() {
  if (app.subState == OrderSecondPage) {
    if (app.sequenceCount < kEntriesPerPage + 1) {
      app.subState = OrderFirstPage;
    } else if (clicked(kPreviousPageButton)) {
      app.subState = OrderFirstPageStays;
    } else {
      listEntries(kEntriesPerPage, app.sequenceCount - 1);
    }
    return;
  }
  if ((app.subState == OrderFirstPage && app.sequenceCount == kEntriesPerPage + 1) ||
      (app.sequenceCount >= kEntriesPerPage + 1 && clicked(kNextPageButton))) {
    app.subState = OrderSecondPage;
  } else {
    listEntries(0, (app.sequenceCount < kEntriesPerPage ? app.sequenceCount : kEntriesPerPage) - 1);
  }
}

void takeStart() {
  app.setupLoadState = OrderStarted;
  kitClearScreen();  // nothing of this frame so far is shown
  app.screen = PlaybackScreen;
  app.sequence[kMaxSequenceEntries] = 0;
  app.sliderX = kSliderNotPlaced;
  app.playState = StoppedLoopOff;
  app.noOutline = 0;
}

void goBack() {
  app.screen = SplitScreen;
  app.subState = kNoSubState;
  clearOrder();
  freeCells();
}

}  // namespace

void orderScreenLogic(int left, int top, int right, int bottom, int cols, int rows) {
  orderTools();
  cellGrid(left, top, right, bottom, cols, rows);
  pagesAndList();
  int& sequenceEmpty = app.sequence[kSequenceEmptySlot];
  if (app.sequence[0] == 0) {
    sequenceEmpty = 1;
  } else if (sequenceEmpty == 1) {
    sequenceEmpty = 0;
  }
  const bool started = clicked(kStartButton) && sequenceEmpty == 0;
  if (started || app.setupLoadState == ApplyingSetup) {
    takeStart();
    return;
  }
  if (clicked(kBackButton)) goBack();
}

void orderScreenDraw() {
  drawCentredText(0, 640, screenText(OrderScreen, 0), 30, app.fgColor);
  drawCentredText(0, 640, screenText(OrderScreen, 1), 50, app.fgColor);
  drawCentredText(0, 640, screenText(OrderScreen, 2), 70, app.fgColor);
  drawScreenText(330, 120, screenText(OrderScreen, 3), app.fgColor);
  if (app.subState == OrderSecondPage) draw(kPreviousPageButton);
  if (app.subState == OrderFirstPageStays) draw(kNextPageButton);
  if (app.sequence[kSequenceEmptySlot] == 1 && app.sequenceCount == 0) {
    drawCentredText(350, 600, screenText(OrderScreen, 7), 100, app.colorRed);
  } else if (app.sequenceCount == kMaxSequenceEntries) {
    drawCentredText(350, 600, screenText(OrderScreen, 4), 100, app.colorRed);
  }
  // Start and Back last: the widget fields (anchorX, lastTextWidth) end the
  // frame as they always have.
  draw(kAllButton);
  draw(kClearButton);
  draw(kStartButton);
  draw(kBackButton);
}
