// Every text the screens show, as cp932 bytes, ready after loadScreenTexts().
// The tables hold the Japanese texts: every position, box and click area is
// computed from them in either language. What is drawn is a text's counterpart
// in the language chosen at start-up (shownText), centred where the Japanese
// text would stand.
#pragma once

#include <span>

#include "texts/language.h"

constexpr int kTextRows = 9;
constexpr int kTextColumns = 13;

// Row = screen, column 0 = the screen's heading. Empty cells are null.
extern const char* ScreenTextTable[kTextRows][kTextColumns];
// A screen's text by its column in the screen's row.
inline const char* screenText(int screen, int column) { return ScreenTextTable[screen][column]; }
// DropScreen's row: columns 0 to 2 are chosen by the drop's sub-state; these
// are read by name, on other screens too.
constexpr int kInsertAgainColumn = 3;       // "insert one image again", after a drop failed
constexpr int kRenameHintColumn = 4;        // "try a name of half-width letters", after a refusal
constexpr int kBackgroundButtonColumn = 5;  // the background colour button of every screen

// Texts drawn or used outside the table.
struct FixedTexts {
  const char* bannerFailed;  // the allocation failure banner, three lines
  const char* bannerRetry;
  const char* bannerPressEnter;
  const char* acrossNumber;  // "横：%d"
  const char* downNumber;    // "縦：%d"
  const char* acrossTemplate;
  const char* number;  // "%d"
  const char* times;   // "×"
  const char* previousPage;
  const char* nextPage;
  const char* orderEntry;  // "(%d,%d)"
  const char* plain;       // "%s"
  const char* countsPair;  // "%d×%d"
  const char* comma;       // between the across and down fields of the offset and the gap
  const char* cellSizeLabel;  // over the geometry fields right of the sheet
  const char* offsetLabel;
  const char* gapLabel;
  const char* sizeTitle;
  const char* countsTitle;
  const char* ellipsis;
  const char* noComment;
  // The red line of a followed file that could not be taken.
  const char* followSizeDiffers;  // with the file's new width and height
  const char* followUnreadable;
  const char* followMissing;
  // The playback screen's speed in numbers: frames a cell, milliseconds a
  // cell, cells a second (whole, or with tenths).
  const char* speedWhole;
  const char* speedTenths;
  const char* speedOneFrame;  // as speedWhole, at one frame a cell
  // The same with the whole loop's length in seconds and tenths, once holds or
  // ping-pong make it more than the entries times the frames per cell; in
  // whole seconds from 100 s on.
  const char* speedLoop;
  const char* speedLoopOneFrame;
  const char* speedLongLoop;
  const char* pausedEntry;  // "3 / 8  (2,1)": entry, entries, cell across and down
  const char* pausedHeldEntry;  // "3 / 8  (2,1)  ×2": and the entry's hold
  const char* heldOrderEntry;   // "(2,1)×2": an entry of the order list that is held
  const char* pingPong;         // the playback panel's third check row
  const char* shownCandidate;  // "1/2": the guessed grid shown, of how many
};
extern FixedTexts fixedTexts;

// The language the screens speak; takes effect at the next loadScreenTexts().
void useScreenLanguage(Language language);
Language screenLanguage();

// Converts the texts to cp932 once; -1 if the conversion is not available.
int loadScreenTexts();

// A screen text and what is drawn for it in the chosen language.
struct ShownText {
  const char* measured;  // the Japanese text of the tables above
  const char* shown;
};
// Every text that has a counterpart in the chosen language; empty for Japanese.
std::span<const ShownText> shownTexts();
// What is drawn for a text: its counterpart in the chosen language, or the text
// itself when it has none (Japanese, a file name, a comment, a symbol).
const char* shownText(const char* measured);
