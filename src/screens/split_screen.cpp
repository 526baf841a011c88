// SplitScreen: how many cells the sheet holds across and down.
#include <algorithm>
#include <optional>

#include "guess/sheet_grid_guess.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "model/grid_rules.h"
#include "model/input_snapshot.h"
#include "screens/sheet_screens.h"
#include "sheet/intake.h"
#include "texts/screen_texts.h"
#include "widgets/number_field.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr int kFieldRowY = 300;
// Right of the sheet, the rest of the geometry: a label over each pair of
// fields, the top of whose boxes lies kLabelToFields below it.
constexpr int kGeometryLabelY[3] = {248, 293, 338};
constexpr int kLabelToFields = 18;
// A pair of fields: the down field's base this far right of the across one's,
// the separator between them here.
constexpr int kPairStep = 71;
constexpr int kSeparatorOffset = 54;
// Below them the guess button and the line that says when it found no grid.
constexpr int kGuessButtonY = 394;
constexpr int kNoGridLineY = 420;
// Right of the guess button's text, past its box, which of several guessed grids is shown.
constexpr int kCandidateShownGap = 15;

constexpr Button kNextButton = centredButton(&ScreenTextTable[SplitScreen][6], 0, 640, 380, 3);
constexpr Button kBackButton = centredButton(&ScreenTextTable[SplitScreen][8], 0, 640, 440, 2);

// Centred right of the sheet, below the geometry column.
Button guessButton() {
  return centredButton(&ScreenTextTable[SplitScreen][10], app.viewRight, 640, kGuessButtonY, 4);
}

// The number fields by ActiveField: the value each edits (a count of AppState,
// or a number of its cell layout) and its row (0 the counts, 1 to 3 the cell
// size, the offset and the gap); the second of a row is the down one.
struct FieldLayout {
  int AppState::*count;
  int CellLayout::*layoutValue;
  int row;
};
constexpr FieldLayout kFields[] = {
    {nullptr, nullptr, 0},
    {&AppState::cols, nullptr, 0},
    {&AppState::rows, nullptr, 0},
    {nullptr, &CellLayout::cellWidth, 1},
    {nullptr, &CellLayout::cellHeight, 1},
    {nullptr, &CellLayout::offsetX, 2},
    {nullptr, &CellLayout::offsetY, 2},
    {nullptr, &CellLayout::gapX, 3},
    {nullptr, &CellLayout::gapY, 3},
};
constexpr int kFieldCount = GapYField;

// X0: where the template "12345×12345" starts, centred left of the sheet.
int fieldRowLeft() {
  centreText(0, app.viewLeft, screenText(SplitScreen, 5));
  return app.anchorX;
}

// The geometry column's fields start where the same template is centred right of the sheet.
int geometryColumnLeft() {
  centreText(app.viewRight, 640, screenText(SplitScreen, 5));
  return app.anchorX;
}

// Where each field's digits count from, and the top of its box.
struct FieldPlaces {
  int base[kFieldCount + 1];
  int y[kFieldCount + 1];
};

FieldPlaces fieldPlaces(int x0, int x1) {
  FieldPlaces places{};
  for (int field = AcrossField; field <= kFieldCount; ++field) {
    const int row = kFields[field].row;
    const bool down = field % 2 == 0;
    places.base[field] = (row == 0 ? x0 : x1) + (down ? kPairStep : 0);
    places.y[field] = row == 0 ? kFieldRowY : kGeometryLabelY[row - 1] + kLabelToFields;
  }
  return places;
}

int& fieldValue(int field) {
  const FieldLayout& layout = kFields[field];
  return layout.count ? app.*layout.count : app.cellLayout.*layout.layoutValue;
}

int numberWidth(int n) { return kitFormatTextWidth(fixedTexts.number, n); }

void activateFields(const FieldPlaces& places) {
  for (int field = AcrossField; field <= kFieldCount; ++field) {
    const int base = places.base[field];
    const int y = places.y[field];
    if (pressQuery(thisFrame(), rectBetween(base, y, base + 45, y + 20), LeftSlot) == PressDown) {
      app.activeField = static_cast<ActiveField>(field);
      app.editing = 0;
      return;
    }
  }
  if (wentDown(kLeftButtonSlot) || wentDown(KitKeyEnter)) {
    app.activeField = NoField;
    app.editing = 0;
  }
}

void editActiveField(int base, int width) {
  int& n = fieldValue(app.activeField);
  const int rightEnd = base + 36;
  const int leftEdge = rightEnd - width;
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
  if (!cutCells()) {
    app.errorState = AllocationFailed;  // the counts stay for another try
    return;
  }
  app.subState = app.sequenceCount < 55 ? OrderFirstPage : OrderFirstPageStays;
  app.screen = OrderScreen;
  app.activeField = NoField;
  app.editing = 0;
  app.noGridFound = 0;
  app.guessCandidateCount = 0;
  if (app.setupLoadState == ApplyingSetup && app.loadedCellFlags) {
    const int count = cellCount();
    for (int i = 0; i < count && i < app.loadedCellFlagCount; ++i) app.cells[i].flag = app.loadedCellFlags[i];
  }
}

// Grid lines over the view, and in red the strips no whole cell covers.
void drawCountedGrid(int cols, int rows, int left, int top, int right, int bottom) {
  if (cols >= 2) {
    const int p = (right - left) / cols;
    for (int i = 1; i < cols; ++i) kitDrawLine(left + p * i, top, left + p * i, bottom, app.fgColor, 1);
    if (cols <= 320) kitDrawBox(left + p * cols, top, right, bottom, app.colorRed, 1);
  }
  if (rows >= 2) {
    const int q = (bottom - top) / rows;
    for (int j = 1; j < rows; ++j) kitDrawLine(left, top + q * j, right, top + q * j, app.fgColor, 1);
    if (rows <= 240) kitDrawBox(left, top + q * rows, right, bottom, app.colorRed, 1);
  }
}

// Where a sheet position falls in the view, from first (the sheet's 0) to
// last (the sheet's length).
int viewPosition(int sheetPosition, int sheetLength, int first, int last) {
  return first + static_cast<int>(static_cast<long long>(sheetPosition) * (last - first) / sheetLength);
}

// One direction of a grid with a margin or gaps: in red every band of the
// sheet that no cell covers, and a line where two cells meet or where a band
// is too thin to show in the view.
template <typename Band, typename Line>
void drawGridBands(int count, int length, int offset, int gap, int sheetLength, Band band, Line line) {
  int covered = 0;  // the end of the last cell
  for (int i = 0; i <= count; ++i) {
    const long long start = i < count ? static_cast<long long>(offset) + static_cast<long long>(i) * (length + gap)
                                      : sheetLength;
    const int bandEnd = static_cast<int>(start < sheetLength ? start : sheetLength);
    if (bandEnd > covered) {
      if (!band(covered, bandEnd) && i > 0 && i < count) line(covered);
    } else if (i > 0 && i < count) {
      line(bandEnd);
    }
    if (i == count || bandEnd >= sheetLength) break;
    covered = static_cast<int>(std::min<long long>(start + length, sheetLength));
  }
}

// The grid of any geometry over the view. The geometry the counts alone give
// is drawn on the view's own division, as it always was.
void drawSplitGrid(const GridGeometry& grid, int left, int top, int right, int bottom) {
  const int sizeX = app.sheet->sizeX;
  const int sizeY = app.sheet->sizeY;
  if (isDefaultGeometry(grid, sizeX, sizeY)) {
    drawCountedGrid(grid.cols, grid.rows, left, top, right, bottom);
    return;
  }
  const auto across = [&](int from, int to) {
    const int x1 = viewPosition(from, sizeX, left, right), x2 = viewPosition(to, sizeX, left, right);
    if (x2 > x1) kitDrawBox(x1, top, x2, bottom, app.colorRed, 1);
    return x2 > x1;
  };
  const auto down = [&](int from, int to) {
    const int y1 = viewPosition(from, sizeY, top, bottom), y2 = viewPosition(to, sizeY, top, bottom);
    if (y2 > y1) kitDrawBox(left, y1, right, y2, app.colorRed, 1);
    return y2 > y1;
  };
  const auto vertical = [&](int at) {
    const int x = viewPosition(at, sizeX, left, right);
    kitDrawLine(x, top, x, bottom, app.fgColor, 1);
  };
  const auto horizontal = [&](int at) {
    const int y = viewPosition(at, sizeY, top, bottom);
    kitDrawLine(left, y, right, y, app.fgColor, 1);
  };
  drawGridBands(grid.cols, grid.cellWidth, grid.offsetX, grid.gapX, sizeX, across, vertical);
  drawGridBands(grid.rows, grid.cellHeight, grid.offsetY, grid.gapY, sizeY, down, horizontal);
}

// Whether the grid shown is the guess's candidate that the button last gave,
// one of several.
bool showingOneOfSeveral() {
  return app.guessCandidateCount > 1 && currentGrid() == app.guessCandidates[app.shownCandidate];
}

// A grid the guess offered fills the fields, nothing following the other
// until the next edit.
void showCandidate(int index) {
  app.shownCandidate = index;
  setCurrentGrid(app.guessCandidates[index]);
  app.gridLead = GridAsGiven;
  app.activeField = NoField;
  app.editing = 0;
}

// The grid read from the sheet's own pixels, the best of those it offers;
// asked again while one of several is shown, the next of them, then the best
// again. With no clear grid a line says so and nothing changes. The
// transparent colour counts as background once one has been picked.
void guessFromSheet() {
  if (showingOneOfSeveral()) {
    showCandidate((app.shownCandidate + 1) % app.guessCandidateCount);
    return;
  }
  const bool picked = app.pickedRed != 0 || app.pickedGreen != 0 || app.pickedBlue != 0;
  const std::optional<std::uint32_t> transparent =
      picked ? std::optional<std::uint32_t>(kitColor(app.pickedRed, app.pickedGreen, app.pickedBlue)) : std::nullopt;
  const GridGuess guess = guessSheetGrid(shownSheetPixels(), transparent);
  app.noGridFound = guess.found() ? 0 : 1;
  app.guessCandidateCount = guess.candidateCount();
  for (int i = 0; i < app.guessCandidateCount; ++i) app.guessCandidates[i] = guess.candidate(i);
  if (guess.found()) showCandidate(0);
}

bool guessAsked() {
  return clicked(guessButton()) || wentDown(KitKeyG);
}

// Counts and cell size kept in step: the one set last leads.
void keepGridInStep(const GridGeometry& before) {
  if (app.setupLoadState == ApplyingSetup) return;  // a loaded setup is cut as saved
  app.gridLead = leadAfterEdit(before, currentGrid(), app.gridLead);
  setCurrentGrid(keptInStep(currentGrid(), app.gridLead, app.sheet->sizeX, app.sheet->sizeY));
}

}  // namespace

void splitScreenLogic() {
  keepGridInStep(currentGrid());
  const GridGeometry before = currentGrid();
  const int x1 = geometryColumnLeft();
  const FieldPlaces places = fieldPlaces(fieldRowLeft(), x1);
  int widths[kFieldCount + 1] = {};
  for (int field = AcrossField; field <= kFieldCount; ++field) widths[field] = numberWidth(fieldValue(field));
  activateFields(places);
  for (int field = AcrossField; field <= kFieldCount; ++field) {
    const int base = places.base[field];
    const int y = places.y[field];
    spinArrows(thisFrame(), rectBetween(base + 45, y, base + 54, y + 20), fieldValue(field));
  }
  if (app.activeField != NoField) editActiveField(places.base[app.activeField], widths[app.activeField]);
  if (app.activeField == NoField) {
    if (app.cols == 0) {
      app.cols = 1;
    } else if (app.rows == 0) {
      app.rows = 1;
    }
  }
  keepGridInStep(before);
  if (app.activeField != NoField) app.noGridFound = 0;
  if (guessAsked() && app.setupLoadState != ApplyingSetup) guessFromSheet();
  if (clicked(kBackButton)) {
    app.noGridFound = 0;
    app.guessCandidateCount = 0;
    app.screen = ConfirmScreen;
    app.subState = ConfirmEntered;
    return;
  }
  const bool nextClicked = clicked(kNextButton);
  // Whole cells of at least 2 x 2 pixels (the counts are at least 1 here: the
  // press of a click lies outside the fields).
  const bool wholeCells =
      nextClicked && cutProblem(currentGrid(), app.sheet->sizeX, app.sheet->sizeY) == CutProblem::None;
  if (wholeCells || app.setupLoadState == ApplyingSetup) takeNext();
}

namespace {

// One pair of fields, across and down, in any state; the caret of the active one.
void drawFieldPair(const FieldPlaces& places, int across, const char* separator, bool caretShown) {
  const int y = places.y[across];
  for (int field = across; field <= across + 1; ++field) {
    const int base = places.base[field];
    const int n = fieldValue(field);
    const int width = numberWidth(n);
    if (app.activeField != field) {
      kitDrawBox(base, y, base + 44, y + 19, app.fgColor, 0);
      kitDrawFormatText(base + 36 - width, y + 3, app.fgColor, fixedTexts.number, n);
      continue;
    }
    kitDrawBox(base, y, base + 44, y + 19, app.fgColor, 1);
    if (app.editing == 0) {
      kitDrawBox(base + 36 - width, y, base + 35, y + 19, app.colorBlue, 1);
      kitDrawFormatText(base + 36 - width, y + 3, app.colorWhite, fixedTexts.number, n);
      app.caretX = base + 36;
    } else if (n != 0) {
      kitDrawFormatText(base + 36 - width, y + 3, app.bgColor, fixedTexts.number, n);
    }
    if (caretShown) kitDrawLine(app.caretX, y, app.caretX, y + 20, app.bgColor, 1);
  }
  // The separator centred where the counts' "×" stands.
  const int separatorWidth = formattedTextWidth(separator);
  const int timesWidth = formattedTextWidth(fixedTexts.times);
  kitDrawText(places.base[across] + kSeparatorOffset + (timesWidth - separatorWidth) / 2, y + 3, separator,
              app.fgColor);
}

// The labels of the geometry column.
void drawGeometryLabels() {
  const char* const labels[3] = {fixedTexts.cellSizeLabel, fixedTexts.offsetLabel, fixedTexts.gapLabel};
  for (int row = 0; row < 3; ++row) drawCentredText(app.viewRight, 640, labels[row], kGeometryLabelY[row], app.fgColor);
}

}  // namespace

void splitScreenDraw() {
  drawCentredText(0, 640, screenText(SplitScreen, 0), 50, app.fgColor);
  drawCentredText(0, 640, screenText(SplitScreen, 9), 70, app.fgColor);
  drawCentredText(0, 640, screenText(SplitScreen, 7), 90, app.colorRed);
  showSheet();
  drawSplitGrid(currentGrid(), app.viewLeft, app.viewTop, app.viewRight, app.viewBottom);
  drawTripleFrame(thisFrame(), sheetView());
  drawCentredText(app.viewRight, 640, screenText(SplitScreen, 1), 180, app.fgColor);
  drawScreenFormatText(app.anchorX, 200, app.fgColor, fixedTexts.acrossNumber, app.sheet->sizeX);
  drawScreenFormatText(app.anchorX, 220, app.fgColor, fixedTexts.downNumber, app.sheet->sizeY);
  drawGeometryLabels();
  draw(guessButton());
  if (showingOneOfSeveral()) {
    drawScreenFormatText(app.anchorX + app.lastTextWidth + kCandidateShownGap, kGuessButtonY, app.fgColor,
                         fixedTexts.shownCandidate, app.shownCandidate + 1, app.guessCandidateCount);
  }
  if (app.noGridFound) drawCentredText(app.viewRight, 640, screenText(SplitScreen, 11), kNoGridLineY, app.colorRed);
  const int x1 = geometryColumnLeft();
  draw(kNextButton);
  draw(kBackButton);
  drawCentredText(0, app.viewLeft, screenText(SplitScreen, 2), 180, app.fgColor);
  drawCentredText(0, app.viewLeft, screenText(SplitScreen, 3), 200, app.fgColor);
  drawCentredText(0, app.viewLeft, screenText(SplitScreen, 4), 220, app.fgColor);

  const FieldPlaces places = fieldPlaces(fieldRowLeft(), x1);
  if (++app.frameTick == 60) app.frameTick = 0;
  const bool caretShown = app.frameTick >= 30 || app.keyCounters[KitKeyRight] >= 30;
  if (app.activeField == NoField) app.layoutY = kFieldRowY;
  drawFieldPair(places, AcrossField, fixedTexts.times, caretShown);
  drawFieldPair(places, CellWidthField, fixedTexts.times, caretShown);
  drawFieldPair(places, OffsetXField, fixedTexts.comma, caretShown);
  drawFieldPair(places, GapXField, fixedTexts.comma, caretShown);
}
