// The pure rules behind the sheet screens: editing a split count at a caret,
// fitting the view rectangle, and the checks of a dropped file's name.
#include <gtest/gtest.h>

#include <string>

#include "model/app_state.h"
#include "sheet/intake.h"
#include "support/test_support.h"
#include "widgets/number_field.h"

namespace {

constexpr int kBase = 200;

// Puts the caret in column c (digits 9 px apart, column 4 at the right end).
void caretAtColumn(int c) { app.caretX = kBase + 9 * c; }

struct EditCase {
  int n;
  int column;
  int digit;  // only for insertDigit
  int expected;
};

int edit(const EditCase& c, EditKind kind) {
  caretAtColumn(c.column);
  app.typedDigit = c.digit;
  return editNumber(c.n, kBase, kind);
}

TEST(NumberFieldEdit, InsertDigit) {
  const EditCase cases[] = {
      // 0: the digit, wherever the caret
      {0, 4, 7, 7}, {0, 3, 7, 7}, {0, 2, 7, 7}, {0, 1, 7, 7}, {0, 0, 7, 7},
      // one digit
      {5, 4, 3, 53}, {5, 3, 3, 35}, {5, 3, 0, 5}, {5, 2, 3, 5}, {5, 1, 3, 5}, {5, 0, 3, 5}, {9, 4, 9, 99},
      // two digits
      {12, 4, 3, 123}, {12, 3, 3, 132}, {12, 2, 3, 312}, {12, 1, 3, 12}, {12, 5, 3, 12},
      {10, 2, 0, 10}, {99, 4, 9, 999}, {40, 3, 7, 470}, {40, 4, 0, 400},
      // three digits take nothing
      {123, 4, 4, 123}, {123, 3, 4, 123}, {123, 2, 4, 123}, {123, 1, 4, 123}, {999, 4, 1, 999}, {100, 1, 5, 100},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(edit(c, insertDigit), c.expected) << c.n << " column " << c.column << " digit " << c.digit;
  }
}

TEST(NumberFieldEdit, DeleteLeft) {
  const EditCase cases[] = {
      {0, 4, -1, 0},    {7, 4, -1, 0},    {7, 3, -1, 7},    {7, 2, -1, 7},    {7, 0, -1, 7},
      {12, 4, -1, 1},   {12, 3, -1, 2},   {12, 2, -1, 12},  {12, 1, -1, 12},  {90, 3, -1, 0},
      {105, 4, -1, 10}, {105, 3, -1, 15}, {105, 2, -1, 5},  {105, 1, -1, 105}, {105, 5, -1, 105},
      {999, 4, -1, 99}, {100, 2, -1, 0},  {340, 3, -1, 30},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(edit(c, deleteLeft), c.expected) << c.n << " column " << c.column;
  }
}

TEST(NumberFieldEdit, DeleteRight) {
  const EditCase cases[] = {
      {0, 4, -1, 0},    {7, 4, -1, 0},    {7, 3, -1, 0},    {7, 1, -1, 0},    {7, 6, -1, 0},
      {12, 4, -1, 12},  {12, 3, -1, 1},   {12, 2, -1, 2},   {12, 1, -1, 12},  {12, 0, -1, 12},
      {105, 4, -1, 105}, {105, 3, -1, 10}, {105, 2, -1, 15}, {105, 1, -1, 5},  {105, 0, -1, 105},
      {100, 1, -1, 0},  {999, 2, -1, 99},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(edit(c, deleteRight), c.expected) << c.n << " column " << c.column;
  }
}

TEST(NumberFieldEdit, EditingDoesNotMoveTheCaret) {
  caretAtColumn(3);
  app.typedDigit = 4;
  editNumber(12, kBase, insertDigit);
  editNumber(105, kBase, deleteLeft);
  editNumber(105, kBase, deleteRight);
  EXPECT_EQ(app.caretX, kBase + 27);
}

// A cell size of four or five digits, as the counts give it on a large sheet,
// takes no more digits but loses one either side of the caret like a shorter one.
TEST(NumberFieldEdit, NumbersOfMoreThanThreeDigits) {
  const EditCase insert[] = {{2048, 4, 7, 2048}, {2048, 0, 7, 2048}, {16384, -1, 1, 16384}};
  for (const EditCase& c : insert) EXPECT_EQ(edit(c, insertDigit), c.expected) << c.n << " column " << c.column;
  const EditCase left[] = {{2048, 4, 0, 204}, {2048, 3, 0, 208}, {2048, 2, 0, 248}, {2048, 1, 0, 48},
                           {1005, 1, 0, 5},   {2048, 0, 0, 2048}, {16384, 0, 0, 6384}, {16384, -1, 0, 16384}};
  for (const EditCase& c : left) EXPECT_EQ(edit(c, deleteLeft), c.expected) << c.n << " column " << c.column;
  const EditCase right[] = {{2048, 4, 0, 2048}, {2048, 3, 0, 204}, {2048, 2, 0, 208}, {2048, 1, 0, 248},
                            {2048, 0, 0, 48},   {16384, -1, 0, 6384}, {16384, -2, 0, 16384}};
  for (const EditCase& c : right) EXPECT_EQ(edit(c, deleteRight), c.expected) << c.n << " column " << c.column;
}

TEST(NumberFieldCaret, ColumnOfTheCaret) {
  struct Case {
    int offset;  // caretX - base
    int column;
  };
  const Case cases[] = {{36, 4}, {27, 3}, {18, 2}, {9, 1}, {0, 0}, {35, 3}, {8, 0}, {-5, 0}, {-9, -1}, {-10, -1}};
  for (const Case& c : cases) {
    app.caretX = kBase + c.offset;
    EXPECT_EQ(caretColumn(kBase), c.column) << "offset " << c.offset;
  }
}

TEST(NumberFieldDigits, PowersAndLowDigits) {
  EXPECT_EQ(powerOfTen(0), 1);
  EXPECT_EQ(powerOfTen(1), 10);
  EXPECT_EQ(powerOfTen(2), 100);
  EXPECT_EQ(powerOfTen(3), 1000);
  EXPECT_EQ(lowDigits(105, 1), 5);
  EXPECT_EQ(lowDigits(105, 2), 5);
  EXPECT_EQ(lowDigits(123, 2), 23);
  EXPECT_EQ(lowDigits(123, 3), 123);
  EXPECT_EQ(lowDigits(7, 0), 0);
}

// fitCaret measures the number with the kit's default font (digits 9 px).
TEST(NumberFieldCaret, FitCaretMovesOntoTheLeftEdgeOfAShorterNumber) {
  HeadlessProgram program;
  struct Case {
    int n;
    int offset;  // caretX - base before
    int after;   // caretX - base after
  };
  const Case cases[] = {
      {5, 9, 27},     // left of "5": moved onto its left edge
      {5, 18, 27},
      {5, 27, 27},    // on the edge: stays
      {5, 36, 36},
      {12, 18, 18},   // on the left edge of "12"
      {12, 9, 18},
      {12, 27, 27},
      {123, 9, 9},
      {0, 0, 27},     // "0" is one digit wide
  };
  for (const Case& c : cases) {
    app.caretX = kBase + c.offset;
    fitCaret(c.n, kBase);
    EXPECT_EQ(app.caretX - kBase, c.after) << c.n << " from offset " << c.offset;
  }
}

// --- the view rectangle -------------------------------------------------------------

TEST(FitView, NaturalSizeUpTo320x240ElseReduced) {
  struct Case {
    int width, height;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {33, 17, 304, 232, 337, 249},   {320, 240, 160, 120, 480, 360},  {640, 480, 160, 120, 480, 360},
      {321, 240, 160, 120, 480, 359}, {330, 250, 161, 120, 478, 360},  {1000, 100, 160, 224, 480, 256},
      {100, 1000, 308, 120, 332, 360}, {1, 1, 320, 240, 321, 241},    {2, 2, 319, 239, 321, 241},
      {319, 239, 161, 121, 480, 360}, {320, 241, 160, 120, 479, 360},
  };
  ImageEntry sheet{};
  ImageEntry* const saved = app.sheet;
  app.sheet = &sheet;
  for (const Case& c : cases) {
    sheet.sizeX = c.width;
    sheet.sizeY = c.height;
    fitView();
    EXPECT_EQ(app.viewLeft, c.left) << c.width << "x" << c.height;
    EXPECT_EQ(app.viewTop, c.top) << c.width << "x" << c.height;
    EXPECT_EQ(app.viewRight, c.right) << c.width << "x" << c.height;
    EXPECT_EQ(app.viewBottom, c.bottom) << c.width << "x" << c.height;
  }
  app.sheet = saved;
}

// --- names ----------------------------------------------------------------------------

TEST(IntakeNames, AcceptedExtensions) {
  struct Case {
    const char* name;
    int accepted;
  };
  const Case cases[] = {
      {"a.bmp", 1},        {"a.jpg", 1},     {"a.png", 1},      {"a.dds", 1},     {"a.argb", 1},
      {"a.tga", 1},        {"run.left.png", 1}, {".png", 1},    {"run.PNG", 0},   {"run.jpeg", 0},
      {"run", 0},          {"a.gif", 0},     {"a.png.", 0},     {"a.png ", 0},    {"a.Png", 0},
      {"a.jpg.txt", 0},    {"a.argbx", 0},   {"a.ar", 0},       {"png", 0},       {"", 0},
      {"a.tg", 0},         {"a..png", 1},    {"\x93\xfa.png", 1},  // cp932 bytes before the extension
  };
  for (const Case& c : cases) EXPECT_EQ(hasImageExtension(c.name), c.accepted) << '"' << c.name << '"';
}

// The names a file may have to be taken, as a drop and the web page's check see them: UTF-8,
// under 100 bytes in cp932, ending in an image extension as written.
TEST(IntakeNames, TakenFileNames) {
  struct Case {
    std::string name;
    bool taken;
    const char* cp932;  // the name kept when taken
  };
  const std::string day = "\xe6\x97\xa5";  // 日, two bytes in cp932
  std::string days47, days48;
  for (int i = 0; i < 47; ++i) days47 += day;
  days48 = days47 + day;
  const Case cases[] = {
      {"walk.png", true, "walk.png"},
      {"Sheet.PNG", false, nullptr},
      {"sheet.jpeg", false, nullptr},
      {day + ".png", true, "\x93\xfa.png"},
      {std::string(95, 'x') + ".png", true, nullptr},
      {std::string(96, 'x') + ".png", false, nullptr},
      {days47 + ".png", true, nullptr},
      {days48 + ".png", false, nullptr},
      {"\xf0\x9f\x98\x80.png", false, nullptr},  // no cp932 form
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    std::string cp932;
    EXPECT_EQ(takesSheetName(c.name, cp932), c.taken) << '"' << c.name << '"';
    if (c.cp932) {
      EXPECT_EQ(cp932, c.cp932);
    }
  }
}

TEST(IntakeNames, NamesDiffer) {
  struct Case {
    const char* a;
    const char* b;
    int differ;
  };
  const Case cases[] = {
      {"a.png", "a.png", 0}, {"a.png", "a.png.png", 1}, {"a.png.png", "a.png", 1}, {"a.png", "A.png", 1},
      {"", "", 0},           {"", "a", 1},              {"ab.png", "ba.png", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(namesDiffer(c.a, c.b), c.differ) << c.a << " / " << c.b;
}

// Paths here use '/'; the name part is everything after the last one.
TEST(IntakeNames, FileNamePart) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/home/user/sheet.png", "sheet.png"},
      {"sheet.png", "sheet.png"},
      {"sub/dir/sheet.png", "sheet.png"},
      {"/sheet.png", "sheet.png"},
      {"dir/", ""},
      {"a\\b.png", "a\\b.png"},  // a backslash is an ordinary character of a name here
      {"/tmp/日本 語/画像.png", "画像.png"},
      {"./x.bmp", "x.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(fileNamePart(c.path), c.name) << c.path;
}

}  // namespace
