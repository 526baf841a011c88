// LoadScreen: the saved setups listed; one saved for a sheet of this size is
// confirmed and applied.
#include <cstdio>
#include <cstring>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "list/setup_list.h"
#include "model/app_state.h"
#include "screens/playback_screens.h"
#include "texts/screen_texts.h"
#include "widgets/screen_widgets.h"

namespace {

constexpr Button kBackButton = placedButton(&ScreenTextTable[LoadScreen][2], 9, 25, 2);
constexpr Button kYesButton = placedButton(&ScreenTextTable[LoadScreen][6], 240, 430, 2);
constexpr Button kNoButton = placedButton(&ScreenTextTable[LoadScreen][7], 360, 430, 3);

// The top of row r of the setup list, 0 its heading.
int rowTop(int r) { return 50 + 21 * r; }

// ConfirmLoadFailed makes the confirm screen show its red message and ignore its load button,
// while yes and no still work.
void failToConfirmScreen() {
  app.subState = ConfirmLoadFailed;
  app.screen = ConfirmScreen;
}

// Serves the plain list and the list with the size error alike, so another row can be picked
// straight after a mismatch.
void listLogic() {
  if (clicked(kBackButton)) {
    app.screen = ConfirmScreen;
    app.subState = ConfirmEntered;
    return;
  }
  bool chosen = false;
  for (int i = 1; i <= app.savedSetCount; ++i) {
    // Rows count from 1 because row 0 is the heading: row 1 spans y 71 to 92.
    if (areaClicked(rectBetween(10, rowTop(i), 630, rowTop(i) + 21), i + 2)) {
      app.chosenEntry = i;
      // Provisional: the code after the loop replaces this state, whether reading the details
      // fails or succeeds.
      app.subState = LoadSizeError;
      chosen = true;
    }
  }
  if (!chosen) return;
  if (readChosenDetails(app.chosenEntry) != 0) {
    failToConfirmScreen();
    return;
  }
  // Width and height must each match, so a setup for 640 by 480 is refused on a sheet of 480 by
  // 640. Needs app.sheet to be set.
  const bool sameSize = app.sheet->sizeX == app.chosenSizeX && app.sheet->sizeY == app.chosenSizeY;
  app.subState = sameSize ? LoadConfirming : LoadSizeError;
}

// A setup that can't be read returns to the list, not to the confirm screen. After a successful
// read, ApplyingSetup stands in for the click on Start: orderScreenLogic goes on to playback when
// it sees it.
void confirmationLogic() {
  if (clicked(kYesButton)) {
    if (readChosenSetup(app.chosenEntry) != 0) {
      app.subState = LoadListShown;
      return;
    }
    app.screen = SplitScreen;
    app.setupLoadState = ApplyingSetup;
  } else if (clicked(kNoButton)) {
    app.subState = LoadListShown;
  }
}

// The shown form of a name or comment. Byte by byte, the first prefix wider
// than firstLimit notes a cut one byte before its last; a text wider than
// secondLimit shows its bytes up to that cut, moved back to the start of a
// character, and "...". Widths add up character by character, so each prefix
// is measured from the one before.
void cutToFit(const char* whole, int firstLimit, int secondLimit, char (&shown)[128]) {
  const int length = static_cast<int>(std::strlen(whole));
  int cut = -1;
  int width = 0;
  for (int start = 0; start < length;) {
    // The last byte counts as a character of its own, so a lead byte without its second half does
    // not carry the measuring past the end of the text.
    const int characterLength = start + 1 < length ? cp932CharLength(static_cast<unsigned char>(whole[start])) : 1;
    for (int taken = 1; taken <= characterLength; ++taken) {
      const int prefixWidth = width + kitTextWidth(whole + start, taken);
      const int i = start + taken - 1;
      // With letters 8 wide and a firstLimit of 124, the 16th byte is the first to pass it (128),
      // so i is 15 and cut 14.
      if (cut < 0 && prefixWidth > firstLimit) cut = i - 1;
    }
    width += kitTextWidth(whole + start, characterLength);
    start += characterLength;
  }
  // Texts between the two limits stay whole although a cut was noted. With letters 8 wide and a
  // secondLimit of 151, 18 letters (144) are shown in full, while 19 (152) become 14 and the
  // ellipsis.
  if (width <= secondLimit) {
    std::snprintf(shown, sizeof shown, "%s", whole);
    return;
  }
  // Walks from the start, since a byte alone does not tell whether it begins a character. With
  // two-byte characters and a cut of 13, the boundary stops at 12. A cut of 0 or less leaves only
  // the ellipsis.
  int boundary = 0;
  while (cut > 0 && boundary < length) {
    const int next = boundary + cp932CharLength(static_cast<unsigned char>(whole[boundary]));
    if (next > cut) break;
    boundary = next;
  }
  std::snprintf(shown, sizeof shown, "%.*s%s", boundary, whole, fixedTexts.ellipsis);
}

// Row 0 is the heading and returns before set is used, which is why it may be passed as null.
void drawSetupRow(const SavedSet* set, int r) {
  const int top = rowTop(r);
  // The hover area ends one pixel short of the box, so the edge that rows 1 and 2 share at y 92
  // counts for row 2 only.
  const bool hovered = r >= 1 && pressQuery(thisFrame(), rectBetween(10, top, 629, top + 20), LeftSlot) == PressHover;
  // A hovered box is filled with fgColor, so its column lines need bgColor to stay visible.
  const KitColor lineColor = hovered ? app.bgColor : app.fgColor;
  kitDrawBox(10, top, 630, top + 21, app.fgColor, hovered ? 1 : 0);
  for (int x : {169, 276, 365}) kitDrawLine(x, top, x, top + 21, lineColor, 1);
  if (r == 0) {
    drawCentredText(169, 276, fixedTexts.sizeTitle, 53, app.fgColor);
    drawCentredText(276, 365, fixedTexts.countsTitle, 53, app.fgColor);
    return;
  }
  // Hovered rows are drawn inverted in the default font, the others in the row font.
  auto drawRowText = [&](int x, const char* line) {
    if (hovered) {
      kitDrawText(x, top + 3, line, app.bgColor);
    } else {
      kitDrawTextWithFont(x, top + 3, line, app.fgColor, app.rowFont);
    }
  };
  // Centring leaves its x in app.anchorX, which drawRowText takes right after; nothing that moves
  // the anchor may come between. Each branch measures for the font that the row is then drawn in.
  auto drawJoined = [&](int left, int right, const char* a, const char* b) {
    char joined[32];
    std::snprintf(joined, sizeof joined, "%s%s%s", a, fixedTexts.times, b);
    if (hovered) {
      centreText(left, right, joined);
    } else {
      centreTextFormatted(left, right, joined);
    }
    drawRowText(app.anchorX, joined);
  };
  drawJoined(169, 276, set->sizeXText, set->sizeYText);
  drawJoined(276, 365, set->colsText, set->rowsText);
  char shown[128];
  cutToFit(set->name, 124, 151, shown);
  drawRowText(19, shown);
  // Starting at 374, a comment of the full 247 ends at 621, inside the box edge at 630.
  cutToFit(set->comment, 220, 247, shown);
  drawRowText(374, shown);
}

void drawConfirmation() {
  drawCentredText(0, 640, screenText(LoadScreen, 3), 100, app.fgColor);
  drawCentredText(0, 640, screenText(LoadScreen, 8), 160, app.fgColor);
  drawCentredText(0, 640, app.chosenName, 180, app.fgColor);
  drawCentredText(0, 640, screenText(LoadScreen, 4), 210, app.fgColor);
  // Both size lines start at the anchor left by the centred caption above them, so another centred
  // text drawn in between would shift them.
  drawScreenFormatText(app.anchorX, 230, app.fgColor, fixedTexts.acrossNumber, app.chosenSizeX);
  drawScreenFormatText(app.anchorX, 250, app.fgColor, fixedTexts.downNumber, app.chosenSizeY);
  drawCentredText(0, 640, screenText(LoadScreen, 5), 280, app.fgColor);
  kitDrawFormatText(300, 300, app.fgColor, fixedTexts.countsPair, app.chosenCols, app.chosenRows);
  drawCentredText(0, 640, screenText(LoadScreen, 9), 330, app.fgColor);
  drawCentredText(0, 640, app.chosenComment, 360, app.fgColor);
  draw(kYesButton);
  draw(kNoButton);
}

}  // namespace

// The list is read once on entry, and clicks are handled from the next call on. The default case
// is LoadConfirming.
void loadScreenLogic() {
  switch (app.subState) {
    case LoadListToRead:
      if (readSetupList() != 0) {
        failToConfirmScreen();
      } else {
        app.subState = LoadListShown;
      }
      return;
    case LoadListShown:
    case LoadSizeError:
      listLogic();
      return;
    default:
      confirmationLogic();
      return;
  }
}

void loadScreenDraw() {
  if (app.subState == LoadListToRead) return;
  if (app.subState == LoadConfirming) {
    drawConfirmation();
    return;
  }
  drawCentredText(0, 640, screenText(LoadScreen, 0), 20, app.fgColor);
  draw(kBackButton);
  if (app.subState == LoadSizeError) drawScreenText(510, 20, screenText(LoadScreen, 1), app.colorRed);
  drawSetupRow(nullptr, 0);
  // Row r shows savedSets[r - 1], whereas app.chosenEntry keeps the row number itself, counted
  // from 1. With no saved sets only the heading appears.
  for (int r = 1; r <= app.savedSetCount; ++r) drawSetupRow(&app.savedSets[r - 1], r);
}
