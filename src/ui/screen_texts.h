// Every text the screens show, as cp932 bytes, ready after loadScreenTexts().
#pragma once

constexpr int kTextRows = 9;
constexpr int kTextColumns = 13;

// Row = screen, column 0 = the screen's heading. Empty cells are null.
extern const char* ScreenTextTable[kTextRows][kTextColumns];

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
  const char* sizeTitle;
  const char* countsTitle;
  const char* ellipsis;
  const char* loadMarker;  // "LOAD": selects the list row geometry of buttonClicked
  const char* noComment;
  // The red line of a followed file that could not be taken.
  const char* followSizeDiffers;  // with the file's new width and height
  const char* followUnreadable;
  const char* followMissing;
};
extern FixedTexts fixedTexts;

// Converts the texts to cp932 once; -1 if the conversion is not available.
int loadScreenTexts();
