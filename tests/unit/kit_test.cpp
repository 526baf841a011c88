// The platform layer's drawing, text, graphics and text input, checked on the
// headless backend's back buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "kit/kit_state.h"
#include "model/app_state.h"
#include "support/test_support.h"
#include "widgets/widgets.h"

namespace {

// Back buffer pixels compare as 0xRRGGBB with no alpha byte, unlike the 0xAARRGGBB values the
// tests put into their sheets.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Columns of row y (within [from, to)) that hold colour.
std::vector<int> columnsOf(int y, int from, int to, std::uint32_t colour) {
  // Columns are collected in ascending order, so comparing with an exact list also fails on stray
  // or missing pixels anywhere in the scanned range.
  std::vector<int> columns;
  for (int x = from; x < to; ++x) {
    if (backBufferPixel(x, y) == colour) columns.push_back(x);
  }
  return columns;
}

// Text drawing and measuring take cp932 bytes while the literals here are UTF-8. A failed
// conversion is recorded against the running test, which then carries on with whatever bytes came
// back.
std::string cp932(const char* utf8) {
  std::string bytes;
  EXPECT_TRUE(utf8ToCp932(utf8, bytes)) << utf8;
  return bytes;
}

TEST(Canvas, RectanglesEndBeforeTheirRightAndBottom) {
  HeadlessProgram program;
  kitClearScreen();
  kitDrawBox(10, 20, 14, 23, kWhite, 1);
  EXPECT_EQ(columnsOf(20, 0, 40, kWhite), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(columnsOf(22, 0, 40, kWhite), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_TRUE(columnsOf(23, 0, 40, kWhite).empty());
  // The filled box has to go first, or its interior pixels would still be there when row 21 is
  // checked for a hollow outline.
  kitClearScreen();
  kitDrawBox(10, 20, 14, 24, kWhite, 0);  // outline: border pixels of the filled area
  EXPECT_EQ(columnsOf(20, 0, 40, kWhite), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(columnsOf(21, 0, 40, kWhite), (std::vector<int>{10, 13}));
  EXPECT_EQ(columnsOf(23, 0, 40, kWhite), (std::vector<int>{10, 11, 12, 13}));
  kitClearScreen();
  kitDrawBox(10, 20, 10, 30, kWhite, 1);  // empty: nothing at all
  kitDrawBox(10, 20, 9, 19, kWhite, 0);
  EXPECT_TRUE(columnsOf(20, 0, 40, kWhite).empty());
}

TEST(Canvas, TripleFrameRingsLieOnTheirColumns) {
  HeadlessProgram program;
  kitClearScreen();
  WidgetFrame frame;
  frame.ink = kWhite;
  frame.paper = 0x123456;  // a visible "background" ring
  drawTripleFrame(frame, rectBetween(100, 50, 120, 60));
  // Row 55, left to right: l - 2 fg, l - 1 bg, l fg ... r - 2 fg, r - 1 bg, r fg.
  EXPECT_EQ(columnsOf(55, 90, 130, kWhite), (std::vector<int>{98, 100, 118, 120}));
  EXPECT_EQ(columnsOf(55, 90, 130, 0x123456), (std::vector<int>{99, 119}));
  // Column 110, top to bottom: rows t - 2, t - 1, t and b - 2, b - 1, b.
  std::vector<int> foreground, background;
  // The scan runs from row 40 to 69, past both ends of the frame, so an extra ring outside it
  // would show up in the lists.
  for (int y = 40; y < 70; ++y) {
    if (backBufferPixel(110, y) == kWhite) foreground.push_back(y);
    if (backBufferPixel(110, y) == 0x123456) background.push_back(y);
  }
  EXPECT_EQ(foreground, (std::vector<int>{48, 50, 58, 60}));
  EXPECT_EQ(background, (std::vector<int>{49, 59}));
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
  HeadlessProgram program;
  kitClearScreen();
  kitDrawLine(5, 10, 9, 10, kWhite, 1);
  // The start point is drawn and the end point left out whichever way the line runs: 30 down to 26
  // covers 30, 29, 28 and 27.
  kitDrawLine(30, 10, 26, 10, kWhite, 1);  // drawn leftwards
  EXPECT_EQ(columnsOf(10, 0, 40, kWhite), (std::vector<int>{5, 6, 7, 8, 27, 28, 29, 30}));
  kitClearScreen();
  kitDrawLine(50, 300, 50, 320, kWhite, 1);
  EXPECT_EQ(backBufferPixel(50, 300), kWhite);
  EXPECT_EQ(backBufferPixel(50, 319), kWhite);
  EXPECT_EQ(backBufferPixel(50, 320), 0u);
}

TEST(Canvas, CirclesAreSymmetricAndFillInside) {
  HeadlessProgram program;
  kitClearScreen();
  kitDrawCircle(100, 100, 7, kWhite, 0);
  // Radius 7 about column 100 reaches 100 - 7 = 93 and 100 + 7 = 107, both included, unlike the
  // boxes' exclusive right edge.
  EXPECT_EQ(columnsOf(100, 80, 120, kWhite), (std::vector<int>{93, 107}));
  EXPECT_EQ(backBufferPixel(100, 93), kWhite);
  EXPECT_EQ(backBufferPixel(100, 107), kWhite);
  EXPECT_EQ(backBufferPixel(100, 100), 0u);
  kitDrawCircle(200, 100, 7, kWhite, 1);
  // A filled row through the centre spans 2 * 7 + 1 = 15 columns, counting the centre itself.
  EXPECT_EQ(columnsOf(100, 180, 220, kWhite).size(), 15u);
  EXPECT_EQ(backBufferPixel(200, 108), 0u);
}

TEST(Text, DigitsAdvanceNinePixels) {
  HeadlessProgram program;
  EXPECT_EQ(kitTextWidth("0123456789", 10), 90);
  EXPECT_EQ(kitFormatTextWidth("%d", 105), 27);
  std::string heading = cp932("背景色を変える");
  // The length argument counts bytes, not characters: these seven characters are 14 bytes in
  // cp932, yet each advances 17 pixels once.
  EXPECT_EQ(kitTextWidth(heading.c_str(), static_cast<int>(heading.size())), 7 * 17);
  std::string spaced = cp932("  連続再生");
  EXPECT_EQ(kitTextWidth(spaced.c_str(), static_cast<int>(spaced.size())), 2 * 9 + 4 * 17);
  EXPECT_EQ(kitTextWidth("", 0), 0);
  // Only the given bytes count.
  EXPECT_EQ(kitTextWidth("12345", 2), 18);
}

TEST(Text, DrawnTextSitsBelowAndRightOfItsCorner) {
  HeadlessProgram program;
  kitClearScreen();
  kitDrawText(100, 200, "8", kWhite);
  // The bounds start inverted, so the first white pixel found sets all four. If nothing is drawn
  // they stay inverted and the four edge checks still pass; the height check at the end is what
  // fails then, with -1 - 480.
  int left = 640, right = -1, top = 480, bottom = -1;
  for (int y = 190; y < 230; ++y) {
    for (int x = 90; x < 120; ++x) {
      if (backBufferPixel(x, y) != kWhite) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GE(left, 100);
  // One digit advances 9 pixels, so its ink must stay within columns 100 to 108.
  EXPECT_LT(right, 109);
  EXPECT_GE(top, 200);
  EXPECT_LT(bottom, 216);
  EXPECT_GT(bottom - top, 6) << "a legible digit";
}

TEST(Graphics, RectanglesShowTheirPartAndKeepTheTransparentColour) {
  HeadlessProgram program;
  TempDir dir;
  Pixels sheet = solidPixels(4, 2, 0xFF000000);
  sheet.argb[1] = 0xFF112233;  // (1, 0)
  sheet.argb[6] = 0xFF445566;  // (2, 1)
  writePng(dir.file("s.png"), sheet);
  // The transparent colour is taken up when a graphic is loaded, so it must be set before the
  // load. Changing it to black afterwards must not affect this sheet.
  kitSetTransparentColor(0x11, 0x22, 0x33);
  const int whole = kitLoadGraphic(dir.file("s.png").c_str());
  ASSERT_GT(whole, 0);
  kitSetTransparentColor(0, 0, 0);
  kitClearScreen();
  kitDrawBox(0, 0, 50, 50, kWhite, 1);
  EXPECT_EQ(kitDrawGraphicRect(10, 10, 0, 0, 2, 2, whole, 1), 0);
  EXPECT_EQ(kitDrawGraphicRect(20, 10, 2, 0, 2, 2, whole, 1), 0);
  // The sheet was made while (0x11, 0x22, 0x33) was the transparent colour, and
  // its rectangles keep it; black is drawn.
  EXPECT_EQ(backBufferPixel(11, 10), kWhite);
  EXPECT_EQ(backBufferPixel(10, 10), 0u);
  EXPECT_EQ(backBufferPixel(20, 11), 0x445566u);
  EXPECT_EQ(backBufferPixel(22, 10), kWhite) << "the rectangle is 2 pixels wide";
}

// The back buffer's pixels in (0, 0)-(width, height).
std::vector<std::uint32_t> screenArea(int width, int height) {
  std::vector<std::uint32_t> area;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) area.push_back(backBufferPixel(x, y));
  return area;
}

TEST(Graphics, RectanglesOfAGraphicDrawAsTheirPixelsOnTheirOwn) {
  HeadlessProgram program;
  TempDir dir;
  Pixels sheet = solidPixels(7, 5, 0xFF000000);
  // The multiplier gives each pixel its own colour without a carry between channels: at i = 34
  // they are 34 * 7 = 238, 34 * 5 = 170 and 34 * 3 = 102, all below 256. A rectangle read from the
  // wrong place therefore shows.
  for (int i = 0; i < 35; ++i) sheet.argb[static_cast<size_t>(i)] = 0xFF000000u | (i * 0x070503u);
  // With 7 pixels to a row, index 9 is (2, 1) and index 16 is (2, 2); the second and third cases
  // cover both.
  sheet.argb[9] = 0x80FF8000;   // half alpha
  sheet.argb[16] = 0xFF112233;  // the transparent colour
  writePng(dir.file("s.png"), sheet);
  kitSetTransparentColor(0x11, 0x22, 0x33);
  const int whole = kitLoadGraphic(dir.file("s.png").c_str());
  ASSERT_GT(whole, 0);
  kitSetTransparentColor(0, 0, 0);
  struct Case {
    int x, y, width, height;      // the rectangle of the sheet
    int x1, y1, x2, y2;           // where it is drawn stretched
  };
  // The stretched targets include natural size, enlargement, reduction (5x5 into 3x2) and one
  // starting at (-3, -2), which has to be clipped at the screen's corner.
  const Case cases[] = {
      {0, 0, 7, 5, 0, 0, 7, 5},     {1, 1, 3, 2, 2, 3, 11, 9},  {2, 0, 5, 5, 0, 0, 3, 2},
      {0, 3, 2, 2, -3, -2, 8, 7},   {6, 4, 1, 1, 1, 1, 4, 4},   {1, 2, 4, 3, 5, 5, 5, 9},
  };
  for (const Case& c : cases) {
    // The rectangle's pixels as a file of their own, made under the same transparent colour.
    Pixels piece = solidPixels(c.width, c.height, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) piece.argb[static_cast<size_t>(y * c.width + x)] = sheet.at(c.x + x, c.y + y);
    // The same file name is rewritten for each case, so the load must come after the write, and
    // the graphic is deleted at the end of the case.
    writePng(dir.file("part.png"), piece);
    kitSetTransparentColor(0x11, 0x22, 0x33);
    const int part = kitLoadGraphic(dir.file("part.png").c_str());
    kitSetTransparentColor(0, 0, 0);
    ASSERT_GT(part, 0);
    for (int transparent : {0, 1}) {
      for (int weight : {255, 150}) {
        // The area after one draw on white under the case's blending.
        auto drawn = [weight](const auto& draw) {
          // Blending is switched off before the white box; otherwise the previous picture would
          // show through it and the two results would not start from the same background.
          kitSetBlendMode(KitBlendNone, 0);
          kitDrawBox(0, 0, 20, 20, kWhite, 1);
          kitSetBlendMode(weight == 255 ? KitBlendNone : KitBlendAlpha, weight);
          EXPECT_EQ(draw(), 0);
          kitSetBlendMode(KitBlendNone, 0);
          // The 20x20 area contains each target's on-screen part: the largest plain draw ends at
          // (10, 9) and the stretched ones at (11, 9), so spill past the edges is compared too.
          return screenArea(20, 20);
        };
        const std::string shown = std::to_string(c.x) + "," + std::to_string(c.y) + " transparent " +
                                  std::to_string(transparent) + " weight " + std::to_string(weight);
        EXPECT_EQ(drawn([&] { return kitDrawGraphicRect(3, 4, c.x, c.y, c.width, c.height, whole, transparent); }),
                  drawn([&] { return kitDrawGraphic(3, 4, part, transparent); }))
            << "plain " << shown;
        EXPECT_EQ(drawn([&] {
                    return kitDrawStretchedGraphicRect(c.x1, c.y1, c.x2, c.y2, c.x, c.y, c.width, c.height, whole,
                                                       transparent);
                  }),
                  drawn([&] { return kitDrawStretchedGraphic(c.x1, c.y1, c.x2, c.y2, part, transparent); }))
            << "stretched " << shown;
      }
    }
    kitDeleteGraphic(part);
  }
  // A rectangle not wholly inside the graphic is refused.
  EXPECT_EQ(kitDrawGraphicRect(0, 0, 6, 0, 2, 1, whole, 1), -1);
  // Negative origins and zero widths are refused as well as overruns; the last check fails on
  // height, since rows 4 and 5 are asked of a sheet whose last row is 4.
  EXPECT_EQ(kitDrawGraphicRect(0, 0, -1, 0, 2, 1, whole, 1), -1);
  EXPECT_EQ(kitDrawGraphicRect(0, 0, 0, 0, 0, 1, whole, 1), -1);
  EXPECT_EQ(kitDrawStretchedGraphicRect(0, 0, 9, 9, 0, 4, 1, 2, whole, 1), -1);
}

TEST(Graphics, StretchedDrawingPicksThePixelUnderEachCentre) {
  HeadlessProgram program;
  TempDir dir;
  Pixels sheet = solidPixels(2, 1, 0xFFFF0000);
  sheet.argb[1] = 0xFF0000FF;
  writePng(dir.file("s.png"), sheet);
  const int graphic = kitLoadGraphic(dir.file("s.png").c_str());
  kitClearScreen();
  kitDrawStretchedGraphic(0, 0, 5, 3, graphic, 1);
  // Column x samples source position (x + 0.5) * 2 / 5: column 1 gives 0.6, the red pixel, and
  // column 2 gives exactly 1.0, already the blue one.
  EXPECT_EQ(columnsOf(1, 0, 8, 0xFF0000), (std::vector<int>{0, 1}));
  EXPECT_EQ(columnsOf(1, 0, 8, 0x0000FF), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(backBufferPixel(0, 3), 0u);
}

TEST(Graphics, AlphaAndBlendingMixWithTheBackground) {
  HeadlessProgram program;
  TempDir dir;
  writePng(dir.file("half.png"), solidPixels(1, 1, 0x80FFFFFF));
  writePng(dir.file("red.png"), solidPixels(1, 1, 0xFFFF0000));
  const int half = kitLoadGraphic(dir.file("half.png").c_str());
  const int red = kitLoadGraphic(dir.file("red.png").c_str());
  kitClearScreen();
  kitDrawGraphic(0, 0, half, 1);
  // White at alpha 0x80 over black gives 255 * 128 / 255 = 128, which is 0x80 in each channel.
  EXPECT_EQ(backBufferPixel(0, 0), 0x808080u);
  kitSetBlendMode(KitBlendAlpha, 150);
  kitDrawGraphic(1, 0, red, 1);
  kitSetBlendMode(KitBlendNone, 0);
  EXPECT_EQ(backBufferPixel(1, 0), 0x960000u);  // 255 * 150 / 255
}

TEST(Graphics, PixelImagesReadInsideOnly) {
  HeadlessProgram program;
  TempDir dir;
  Pixels sheet = solidPixels(3, 2, 0xFF000000);
  sheet.argb[5] = 0x7F0A0B0C;
  writePng(dir.file("s.png"), sheet);
  const int graphic = kitLoadGraphic(dir.file("s.png").c_str());
  const int image = kitLoadPixelImage(dir.file("s.png").c_str());
  ASSERT_GT(graphic, 0);
  ASSERT_GT(image, 0);
  int r = 0, g = 0, b = 0, a = 0;
  ASSERT_EQ(kitPixelImageColor(image, 2, 1, &r, &g, &b, &a), 0);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 11, 12, 127}));
  // Each axis is checked on its own: (3, 0) would be index 3 in a flat array of six pixels, a
  // valid entry belonging to the next row.
  EXPECT_EQ(kitPixelImageColor(image, 3, 0, &r, &g, &b, &a), -1);
  EXPECT_EQ(kitPixelImageColor(image, 0, 2, &r, &g, &b, &a), -1);
  EXPECT_EQ(kitPixelImageColor(image, -1, 0, &r, &g, &b, &a), -1);
  // The graphic goes; the pixel image, sharing its decode, stays readable.
  kitDeleteGraphic(graphic);
  EXPECT_EQ(kitPixelImageColor(image, 2, 1, &r, &g, &b, &a), 0);
  EXPECT_EQ(kitDeletePixelImage(image), 0);
  EXPECT_EQ(kitPixelImageColor(image, 2, 1, &r, &g, &b, &a), -1);
}

// Typing into the one-line input; the replay backend's text and keys are the
// window's text and key events.
std::string inputText(int input) {
  // The buffer has ample room for the 50-byte limit these tests give their inputs, plus the
  // terminator.
  char buffer[128];
  kitTextInputText(input, buffer, sizeof buffer);
  return buffer;
}

TEST(TextInput, KeepsFiftyBytesWithoutSplittingCharacters) {
  HeadlessProgram program;
  const int input = kitMakeTextInput(50, 0, 0, 0);
  ASSERT_GT(input, 0);
  // Typed text and keys carry no handle; they go to the activated input, so activation has to come
  // before typing.
  kitActivateTextInput(input);
  std::string kana;
  for (int i = 0; i < 26; ++i) kana += "あ";
  // Each of these characters takes 3 bytes in UTF-8 but 2 in cp932, and the limit counts cp932
  // bytes: 26 would need 52, so 25 remain.
  textInputTypeUtf8(kana);
  EXPECT_EQ(inputText(input), cp932(kana.substr(0, 25 * 3).c_str())) << "the 26th replaces the 25th";
  // 49 single bytes then a double-byte character: the last byte goes, then it fits.
  const int second = kitMakeTextInput(50, 0, 0, 0);
  kitActivateTextInput(second);
  textInputTypeUtf8(std::string(49, 'a') + "い");
  // 49 + 2 = 51 bytes is one too many, so one "a" gives way and 48 + 2 fills the limit exactly. A
  // full input is still being edited, hence state 0.
  EXPECT_EQ(inputText(second), std::string(48, 'a') + cp932("い"));
  EXPECT_EQ(kitTextInputState(second), 0);
}

TEST(TextInput, EditsAtTheCaretAndEndsWithEnter) {
  HeadlessProgram program;
  const int input = kitMakeTextInput(50, 0, 0, 0);
  kitActivateTextInput(input);
  textInputTypeUtf8("aあb");
  textInputKey(TextInputKey::Left);
  textInputKey(TextInputKey::Backspace);  // the whole double-byte character
  EXPECT_EQ(inputText(input), "ab");
  // The caret stands between "a" and "b" after the Backspace. Left moves it before "a", which
  // Delete then removes, leaving the caret at the start; that is why "c" later lands in front of
  // "b".
  textInputKey(TextInputKey::Left);
  textInputKey(TextInputKey::Delete);
  EXPECT_EQ(inputText(input), "b");
  textInputTypeUtf8("\xF0\x9F\x98\x80");  // no cp932 form: not inserted
  textInputTypeUtf8("c");
  EXPECT_EQ(inputText(input), "cb");
  textInputKey(TextInputKey::Escape);  // not cancellable
  EXPECT_EQ(kitTextInputState(input), 0);
  textInputKey(TextInputKey::Enter);
  EXPECT_EQ(kitTextInputState(input), 1);
  textInputTypeUtf8("d");  // ended: no longer takes text
  EXPECT_EQ(inputText(input), "cb");
  kitDeleteTextInput(input);
  // The state is 0 while editing, 1 once Enter has ended the input, and -1 for a handle that has
  // been deleted.
  EXPECT_EQ(kitTextInputState(input), -1);
}

}  // namespace
