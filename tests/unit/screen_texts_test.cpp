// The English screen texts against the Japanese ones whose places they take,
// measured and drawn with the real font through the kit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "support/test_support.h"
#include "texts/screen_texts.h"
#include "widgets/widgets.h"

namespace {

// Chooses English for the program started after it, and Japanese again when it
// goes, for the tests that run later in the same process.
struct EnglishScreens {
  EnglishScreens() { useScreenLanguage(Language::English); }
  ~EnglishScreens() { useScreenLanguage(Language::Japanese); }
};

// A text as drawn with numbers in its fields (the formats take at most four).
std::string formatted(const char* text) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, text, 12345, 12345, 12345, 12345);
  return buffer;
}

int widthOf(const std::string& text) { return kitTextWidth(text.c_str(), static_cast<int>(text.size())); }

std::string utf8(const char* cp932) { return cp932ToUtf8(cp932); }

// The rows and columns that the drawn text reaches, from the back buffer.
struct Ink {
  int left = 640, top = 480, right = -1, bottom = -1;  // right and bottom inclusive
};
Ink inkOnBackBuffer() {
  Ink ink;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (backBufferPixel(x, y) == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(ScreenTexts, EveryEnglishTextIsDrawnInsideTheSpanOfItsJapaneseText) {
  EnglishScreens english;
  HeadlessProgram program;
  ASSERT_FALSE(shownTexts().empty()) << "the English table did not load";
  constexpr int x = 100, y = 100;
  // The rows the default face's glyphs take when drawn at y: kanji and
  // descenders alike reach y + 16.
  constexpr int kLastRow = y + 16;
  for (const ShownText& text : shownTexts()) {
    const std::string measured = formatted(text.measured);
    const std::string shown = formatted(text.shown);
    const std::string what = utf8(text.measured) + " / " + shown;
    for (char c : shown) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << what;
    kitClearScreen();
    drawScreenFormatText(x, y, 0xFFFFFF, text.measured, 12345, 12345, 12345, 12345);
    const Ink ink = inkOnBackBuffer();
    EXPECT_GE(ink.left, x) << what;
    EXPECT_LT(ink.right, x + widthOf(measured)) << what;
    EXPECT_GE(ink.top, y) << what;
    EXPECT_LE(ink.bottom, kLastRow) << what;
  }
}

TEST(ScreenTexts, EveryTableTextHasAnEnglishFormButTheMeasuredTemplate) {
  EnglishScreens english;
  HeadlessProgram program;
  const std::string fieldTemplate = "12345×12345";  // places the split fields, never drawn
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const char* text = ScreenTextTable[row][column];
      if (!text) continue;
      const bool translated = shownText(text) != text;
      EXPECT_EQ(translated, utf8(text) != fieldTemplate) << row << ", " << column << ": " << utf8(text);
    }
  }
}

TEST(ScreenTexts, FixedWordings) {
  EnglishScreens english;
  HeadlessProgram program;
  const std::pair<std::string, std::string> wordings[] = {
      {"はい", "Yes"}, {"いいえ", "No"}, {"次へ", "Next"}, {"前に戻る", "Back"}, {"スタート", "Start"},
      {"背景色を変える", "Background"}, {"全部", "All"}, {"クリア", "Clear"},
      {"%d フレーム = %d ms (%d.%d コマ/秒)", "%d frames = %d ms (%d.%d a second)"},
  };
  for (const auto& [japanese, english] : wordings) {
    int found = 0;
    for (const ShownText& text : shownTexts()) {
      if (utf8(text.measured) != japanese) continue;
      EXPECT_EQ(std::string(text.shown), english) << japanese;
      ++found;
    }
    EXPECT_GT(found, 0) << japanese;
  }
}

TEST(ScreenTexts, JapaneseIsDrawnAsTheTablesHoldIt) {
  HeadlessProgram program;
  EXPECT_TRUE(shownTexts().empty());
  for (const auto& row : ScreenTextTable) {
    for (const char* text : row) EXPECT_EQ(shownText(text), text);
  }
}

}  // namespace
