// SplitScreen through `kavrin --replay`: the two number fields with their
// caret, the spin arrows, the zero rule, the size rule of "次へ", the grid with
// its red remainder strips and the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;

// A 100 x 50 sheet is shown at its own size in (270, 215)-(370, 265).
constexpr int kSheetW = 100, kSheetH = 50;
constexpr int kViewLeft = 270, kViewTop = 215, kViewRight = 370, kViewBottom = 265;
// The field row starts where "12345×12345" (10 x 9 + 17 = 107 px) is centred
// over [0, viewLeft).
constexpr int kX0 = kViewLeft / 2 - 107 / 2;  // 82
constexpr int kFieldY = 300;
// Field bases: digit positions count from here; the last digit ends at base + 36.
constexpr int kBase1 = kX0;
constexpr int kBase2 = kX0 + 71;

std::string point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
// A click inside field 1 or 2 (their click areas are 45 x 20 from the base).
std::string clickField(int field) { return "click " + point((field == 1 ? kBase1 : kBase2) + 10, kFieldY + 10) + "\n"; }
// The spin arrows beside a field: 9 px wide, upper half up, lower half down.
std::string spinPoint(int field, bool up) {
  return point((field == 1 ? kX0 + 45 : kX0 + 116) + 4, kFieldY + (up ? 4 : 15));
}
// Space-separated taps; keys joined by '+' go down together in one frame.
std::string taps(const std::string& keys) {
  std::string s;
  size_t start = 0;
  while (start < keys.size()) {
    size_t end = keys.find(' ', start);
    if (end == std::string::npos) end = keys.size();
    const std::string chord = keys.substr(start, end - start);
    std::string down, up;
    size_t from = 0;
    while (from <= chord.size()) {
      size_t plus = chord.find('+', from);
      if (plus == std::string::npos) plus = chord.size();
      const std::string key = chord.substr(from, plus - from);
      down += "keydown " + key + "\n";
      up += "keyup " + key + "\n";
      from = plus + 1;
    }
    s += down + "frame\n" + up + "frame\n";
    start = end + 1;
  }
  return s;
}
// Types a count into a field and leaves it with Enter.
std::string setCount(int field, int n) {
  std::string digits;
  for (char ch : std::to_string(n)) digits += std::string(digits.empty() ? "" : " ") + ch;
  return clickField(field) + taps(digits) + "tap enter\n";
}

// "次へ" (34 px) centred at y 380: box (294, 377)-(346, 397); "前に戻る" (68 px)
// at y 440: box (277, 437)-(363, 457); "はい" at (250, 380).
const std::string kClickNext = "click 310 385\n";
const std::string kClickBack = "click 300 445\n";
const std::string kClickYes = "click 260 385\n";
const std::string kPark = "move 600 150\n";

struct Fixture {
  TempDir dir;
  explicit Fixture(std::uint32_t colour = 0xFF00FF00) {
    writePng(dir.file("sheet.png"), solidPixels(kSheetW, kSheetH, colour));
  }
  // Onto SplitScreen with the sheet.
  std::string start() const { return "move 600 150\ndrop sheet.png\nframe\n" + kClickYes; }
  ReplayResult run(const std::string& script) const {
    ReplayResult r = runReplay(start() + script, dir.path);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  }
};

TEST(SplitEntry, LayoutOfTheFieldRow) {
  Fixture f;
  ReplayResult r = f.run("state\n");
  ASSERT_EQ(r.states.size(), 1u);
  const auto& s = r.states[0];
  ASSERT_EQ(s["screen"], 2);
  EXPECT_EQ(s["viewLeft"], kViewLeft);
  EXPECT_EQ(s["viewTop"], kViewTop);
  EXPECT_EQ(s["anchorX"], kX0);
  EXPECT_EQ(s["layoutY"], 300);
  EXPECT_EQ(s["activeField"], 0);
  EXPECT_EQ(s["cols"], 1);
  EXPECT_EQ(s["rows"], 1);
}

// Typing and erasing in a field; each row starts by clicking the field
// (selected state, the count is 1).
TEST(SplitNumberField, CaretEditing) {
  struct Case {
    const char* keys;
    int field;
    int value;
    int caretFromBase;  // caretX - base
  };
  const Case cases[] = {
      {"1 2 3", 1, 123, 36},                  // caret at the right end
      {"1 2 left 3", 1, 132, 27},             // between the digits; stays right of the new digit
      {"1 2 left left 3", 1, 312, 18},        // before both
      {"1 2 3 4", 1, 123, 36},                // three digits take no more
      {"1 2 3 left left 4", 1, 123, 18},
      {"1 2 3 left left left 4", 1, 123, 9},
      {"kp4 kp2", 1, 42, 36},                 // keypad digits
      {"5 left 0", 1, 5, 27},                 // a 0 in front vanishes
      {"7", 1, 7, 36},                        // selected: the digit replaces the number
      {"backspace", 1, 0, 36},                // selected: erase clears to 0
      {"delete", 1, 0, 36},
      {"left", 1, 1, 27},                     // selected: caret to the number's left edge
      {"right", 1, 1, 36},                    // selected: caret to the right end
      {"1 0 5 left left backspace", 1, 5, 27},    // the 1 of 105 after it: the 0 goes too
      {"1 0 5 left left left delete", 1, 5, 27},  // and before it; caret onto the 5's left edge
      {"1 0 5 left backspace", 1, 15, 27},
      {"1 0 5 left delete", 1, 10, 36},
      {"1 2 left left left", 1, 12, 18},      // not beyond the left edge
      {"1 2 right", 1, 12, 36},               // not beyond the right end
      {"1 2 left left backspace", 1, 12, 18}, // nothing left of the caret
      {"1 2 delete", 1, 12, 36},              // nothing right of the caret
      {"1 backspace", 1, 0, 36},
      {"1 backspace right", 1, 0, 36},        // Right does nothing at 0
      {"1 backspace 8", 1, 8, 36},
      // Keys that go down in the same frame: arrows first, then Backspace,
      // Delete and the digit, each on the result of the one before.
      {"1 2 left+3", 1, 132, 27},
      {"1 2 3 left backspace+delete", 1, 1, 36},
      {"1 7+2", 1, 12, 36},                   // of two digits the lower one counts
      {"1 kp9+0", 1, 10, 36},
      {"4 2", 2, 42, 36},                     // the down field counts from its own base
      {"4 2 left 7", 2, 472, 27},
  };
  for (const Case& c : cases) {
    Fixture f;
    ReplayResult r = f.run(clickField(c.field) + taps(c.keys) + "state\n");
    ASSERT_EQ(r.states.size(), 1u);
    const auto& s = r.states[0];
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + ": " + c.keys);
    EXPECT_EQ(s["activeField"], c.field);
    EXPECT_EQ(s["editing"], 1);
    EXPECT_EQ(s[c.field == 1 ? "cols" : "rows"], c.value);
    EXPECT_EQ(s[c.field == 1 ? "rows" : "cols"], 1);
    EXPECT_EQ(s["caretX"], (c.field == 1 ? kBase1 : kBase2) + c.caretFromBase);
  }
}

// The click areas: (X0, 300)-(X0 + 45, 320) and (X0 + 71, 300)-(X0 + 116, 320),
// right and bottom exclusive. Each point is clicked with the other field active.
TEST(SplitNumberField, ClickAreas) {
  struct Case {
    int x, y;
    int field;  // the field active afterwards
  };
  const Case cases[] = {
      {kX0, 300, 1},      {kX0 + 44, 319, 1}, {kX0 - 1, 310, 0},  {kX0 + 20, 299, 0},  {kX0 + 20, 320, 0},
      {kX0 + 71, 300, 2}, {kX0 + 115, 319, 2}, {kX0 + 70, 310, 0}, {kX0 + 90, 320, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    const int before = c.field == 1 ? 2 : 1;
    ReplayResult r = f.run(clickField(before) + "click " + point(c.x, c.y) + "\nstate\n");
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["activeField"], c.field) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(r.states[0]["editing"], 0) << "(" << c.x << ", " << c.y << ")";
  }
}

TEST(SplitNumberField, ClickingTheActiveFieldSelectsItAgain) {
  Fixture f;
  ReplayResult r = f.run(clickField(1) + taps("1 2 3 left") + clickField(1) + "state\n" + taps("9") + "state\n");
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["activeField"], 1);
  EXPECT_EQ(r.states[0]["editing"], 0);
  EXPECT_EQ(r.states[0]["caretX"], kBase1 + 36) << "selected: the caret stands at the right end";
  EXPECT_EQ(r.states[1]["cols"], 9);
}

// A count of 0 is mended to 1 once no field is active, one count per frame.
TEST(SplitNumberField, ZeroRule) {
  Fixture f;
  ReplayResult r = f.run(clickField(1) + taps("backspace") + clickField(2) + "state\n" + taps("backspace") + kPark +
                         "press left\nframe\nstate\nrelease left\nframe\nstate\n");
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["cols"], 0) << "another field active: not mended yet";
  EXPECT_EQ(r.states[0]["activeField"], 2);
  EXPECT_EQ(r.states[1]["activeField"], 0);
  EXPECT_EQ(r.states[1]["cols"], 1);
  EXPECT_EQ(r.states[1]["rows"], 0);
  EXPECT_EQ(r.states[2]["cols"], 1);
  EXPECT_EQ(r.states[2]["rows"], 1);
}

TEST(SplitNumberField, EnterLeavesTheFieldAndMendsAZero) {
  Fixture f;
  ReplayResult r = f.run(clickField(2) + taps("backspace") + "keydown enter\nframe\nstate\n");
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["activeField"], 0);
  EXPECT_EQ(r.states[0]["editing"], 0);
  EXPECT_EQ(r.states[0]["rows"], 1);
}

// --- the caret on screen --------------------------------------------------------

// With 12 in the across field and the caret between the digits, the caret is
// the column base + 27, drawn in the background colour over the filled box;
// it blinks 30 frames off and 30 on.
TEST(SplitNumberField, CaretIsDrawnBetweenTheDigits) {
  Fixture f;
  ReplayResult r = f.run(clickField(1) + taps("1 2 left") + kPark + "frame\nshot a.png\nframe 30\nshot b.png\nstate\n");
  ASSERT_EQ(r.states.size(), 1u);
  ASSERT_EQ(r.states[0]["caretX"], kBase1 + 27);
  const int caret = kBase1 + 27;
  int shown = 0;
  for (const char* name : {"a.png", "b.png"}) {
    Pixels shot = readPngFile(f.dir.file(name));
    // Rows 300 to 302 lie above the digits (drawn from y 303).
    for (int y = 300; y < 303; ++y) {
      EXPECT_EQ(shot.rgb(caret - 1, y), kWhite) << name << " y " << y;
      EXPECT_EQ(shot.rgb(caret + 1, y), kWhite) << name << " y " << y;
    }
    const bool on = shot.rgb(caret, 301) == kBlack;
    if (on) {
      ++shown;
      for (int y = 300; y < 303; ++y) EXPECT_EQ(shot.rgb(caret, y), kBlack) << name << " y " << y;
    } else {
      EXPECT_EQ(shot.rgb(caret, 301), kWhite) << name;
    }
  }
  EXPECT_EQ(shown, 1) << "of two frames 30 apart, exactly one shows the caret";
}

// Holding Right for 30 frames keeps the caret visible whatever the blink.
TEST(SplitNumberField, HeldRightArrowKeepsTheCaretVisible) {
  Fixture f;
  std::string script = clickField(1) + taps("1 2") + kPark + "keydown right\nframe 30\n";
  for (int i = 0; i < 4; ++i) script += "frame 15\nshot c" + std::to_string(i) + ".png\n";
  ReplayResult r = f.run(script + "state\n");
  ASSERT_EQ(r.states.size(), 1u);
  ASSERT_EQ(r.states[0]["caretX"], kBase1 + 36);
  for (int i = 0; i < 4; ++i) {
    Pixels shot = readPngFile(f.dir.file("c" + std::to_string(i) + ".png"));
    EXPECT_EQ(shot.rgb(kBase1 + 36, 301), kBlack) << "shot " << i;
  }
}

// --- drawing of the field row and the texts ---------------------------------------

constexpr std::uint32_t kBlue = 0x0000FF;

// Pixels in [x0, x1) x [y0, y1) that are not black.
struct Ink {
  int count = 0;
  int minX = 1 << 20;
  int maxX = -1;
};
Ink inkIn(const Pixels& shot, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (shot.rgb(x, y) == kBlack) continue;
      ++ink.count;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
    }
  }
  return ink;
}

TEST(SplitDraw, FieldBoxesAndTheSelectionHighlight) {
  Fixture f;
  ReplayResult r = f.run(setCount(1, 12) + setCount(2, 3) + kPark + "frame\nshot idle.png\n" + clickField(1) + kPark +
                         "frame\nshot selected.png\nstate\n");
  ASSERT_EQ(r.states.size(), 1u);
  ASSERT_EQ(r.states[0]["editing"], 0);
  Pixels idle = readPngFile(f.dir.file("idle.png"));
  // Outlines (X0, 300)-(X0 + 44, 319) and (X0 + 71, 300)-(X0 + 115, 319).
  for (int base : {kBase1, kBase2}) {
    EXPECT_EQ(idle.rgb(base, 310), kWhite) << base;
    EXPECT_EQ(idle.rgb(base + 43, 310), kWhite) << base;
    EXPECT_EQ(idle.rgb(base + 20, 300), kWhite) << base;
    EXPECT_EQ(idle.rgb(base + 20, 318), kWhite) << base;
    EXPECT_EQ(idle.rgb(base + 20, 319), kBlack) << base;
    EXPECT_EQ(idle.rgb(base + 2, 310), kBlack) << base;
  }
  // "12" right-aligned so that its last digit ends at base + 36, "3" likewise,
  // and "×" at X0 + 54.
  Ink cols = inkIn(idle, kBase1 + 1, 303, kBase1 + 43, 318);
  EXPECT_GE(cols.minX, kBase1 + 18);
  EXPECT_LT(cols.maxX, kBase1 + 36);
  Ink rows = inkIn(idle, kBase2 + 1, 303, kBase2 + 43, 318);
  EXPECT_GE(rows.minX, kBase2 + 27);
  EXPECT_LT(rows.maxX, kBase2 + 36);
  Ink times = inkIn(idle, kX0 + 54, 303, kX0 + 71, 320);
  EXPECT_GT(times.count, 0);

  // Selected: the box filled, the number on a blue highlight from its left
  // edge to base + 35 (exclusive), in white.
  Pixels selected = readPngFile(f.dir.file("selected.png"));
  EXPECT_EQ(selected.rgb(kBase1 + 2, 310), kWhite);
  EXPECT_EQ(selected.rgb(kBase1 + 40, 310), kWhite);
  EXPECT_EQ(selected.rgb(kBase1 + 17, 301), kWhite);
  EXPECT_EQ(selected.rgb(kBase1 + 18, 301), kBlue);
  EXPECT_EQ(selected.rgb(kBase1 + 34, 301), kBlue);
  EXPECT_EQ(selected.rgb(kBase1 + 35, 301), kWhite);
  EXPECT_EQ(selected.rgb(kBase1 + 20, 318), kBlue);
  EXPECT_EQ(selected.rgb(kBase1 + 20, 319), kBlack);
  int white = 0;
  for (int y = 303; y < 318; ++y) {
    for (int x = kBase1 + 18; x < kBase1 + 35; ++x) white += selected.rgb(x, y) == kWhite;
  }
  EXPECT_GT(white, 10) << "the digits in white on the highlight";
}

// Left of the sheet the three lines about the split counts, centred over
// [0, viewLeft); right of it "画像サイズ" centred over [viewRight, 640) with
// the size lines starting at the same x.
TEST(SplitDraw, TextsBesideTheSheet) {
  Fixture f;
  ReplayResult r = f.run(kPark + "frame\nshot s.png\n");
  Pixels shot = readPngFile(f.dir.file("s.png"));
  for (int y : {180, 200, 220}) {
    Ink left = inkIn(shot, 0, y, kViewLeft - 3, y + 17);
    ASSERT_GT(left.count, 0) << "y " << y;
    EXPECT_NEAR((left.minX + left.maxX) / 2.0, kViewLeft / 2.0, 5.0) << "y " << y;
  }
  const int sizeX = kViewRight + (640 - kViewRight) / 2 - (5 * 17) / 2;  // 463
  for (int y : {180, 200, 220}) {
    Ink right = inkIn(shot, kViewRight + 3, y, 640, y + 17);
    ASSERT_GT(right.count, 0) << "y " << y;
    EXPECT_GE(right.minX, sizeX) << "y " << y;
    EXPECT_LT(right.minX, sizeX + 17) << "y " << y;
  }
  // "横：100" is 17 + 17 + 27 px wide.
  EXPECT_LT(inkIn(shot, kViewRight + 3, 200, 640, 217).maxX, sizeX + 61);
}

// --- spin arrows -------------------------------------------------------------------

TEST(SplitSpin, OneStepAtThePressThenOnePerFrameFromThe40th) {
  Fixture f;
  ReplayResult r = f.run("move " + spinPoint(1, true) + "\npress left\nframe\nstate\nframe 38\nstate\nframe\nstate\n" +
                         "frame 5\nstate\nrelease left\nframe\nstate\n");
  ASSERT_EQ(r.states.size(), 5u);
  EXPECT_EQ(r.states[0]["cols"], 2);
  EXPECT_EQ(r.states[1]["cols"], 2);
  EXPECT_EQ(r.states[2]["cols"], 3);
  EXPECT_EQ(r.states[3]["cols"], 8);
  EXPECT_EQ(r.states[4]["cols"], 8);
  EXPECT_EQ(r.states[4]["rows"], 1);
}

// The repeat does not care where the button went down.
TEST(SplitSpin, APressFromElsewhereRepeatsOnceHeldLongEnough) {
  Fixture f;
  ReplayResult r = f.run("move 600 150\npress left\nframe 20\nmove " + spinPoint(2, true) +
                         "\nframe 19\nstate\nframe 3\nstate\n");
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["rows"], 1) << "held 39 frames";
  EXPECT_EQ(r.states[1]["rows"], 4);
}

// The across arrows are (X0 + 45, 300)-(X0 + 54, 320), split at y 310.
TEST(SplitSpin, HalvesAndEdges) {
  struct Case {
    int x, y;
    int cols;  // from 5
  };
  const Case cases[] = {
      {kX0 + 45, 300, 6}, {kX0 + 53, 309, 6}, {kX0 + 53, 310, 4}, {kX0 + 45, 319, 4},
      {kX0 + 54, 305, 5}, {kX0 + 50, 320, 5}, {kX0 + 50, 299, 5},
  };
  for (const Case& c : cases) {
    Fixture f;
    ReplayResult r = f.run(setCount(1, 5) + "click " + point(c.x, c.y) + "\nstate\n");
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["cols"], c.cols) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(r.states[0]["rows"], 1);
  }
}

TEST(SplitSpin, StopsAt999) {
  Fixture f;
  ReplayResult r = f.run(setCount(2, 997) + "move " + spinPoint(2, true) + "\npress left\nframe 45\nstate\n");
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["rows"], 999);
  EXPECT_EQ(r.states[0]["cols"], 1);
}

TEST(SplitSpin, DownToZeroWithoutAnActiveFieldShowsOneAgain) {
  Fixture f;
  ReplayResult r = f.run("move " + spinPoint(1, false) + "\npress left\nframe\nstate\n");
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["cols"], 1);
}

// A press that activated a field and then slides onto an arrow repeats the
// spin while the field stays active, down to 0.
TEST(SplitSpin, HeldFromAFieldItReachesZero) {
  Fixture f;
  ReplayResult r = f.run(setCount(1, 5) + "move " + point(kBase1 + 10, kFieldY + 10) + "\npress left\nframe 40\n" +
                         "move " + spinPoint(1, false) + "\nframe 3\nstate\nframe 5\nstate\n" +
                         "release left\nframe\n" + kPark + "click 600 150\nstate\n");
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["activeField"], 1);
  EXPECT_EQ(r.states[0]["cols"], 2);
  EXPECT_EQ(r.states[1]["cols"], 0);
  EXPECT_EQ(r.states[2]["cols"], 1);
}

// --- "次へ" and the size rule --------------------------------------------------------

TEST(SplitNext, EachCellMustBeAtLeastTwoPixelsBothWays) {
  struct Case {
    int cols, rows;
    bool taken;
  };
  const Case cases[] = {
      {100, 1, false},  // cells 1 px wide
      {50, 1, true},    // sizeX / 2
      {1, 25, true},
      {1, 50, false},
      {200, 1, false},  // more columns than pixels
      {33, 24, true},
      {1, 1, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    ReplayResult r = f.run(setCount(1, c.cols) + setCount(2, c.rows) + "state\n" + kClickNext + "state\n");
    ASSERT_EQ(r.states.size(), 2u);
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    ASSERT_EQ(r.states[0]["cols"], c.cols);
    ASSERT_EQ(r.states[0]["rows"], c.rows);
    const auto& s = r.states[1];
    if (!c.taken) {
      EXPECT_EQ(s["screen"], 2);
      EXPECT_EQ(s["cellCount"], 0);
      continue;
    }
    EXPECT_EQ(s["screen"], 3);
    EXPECT_EQ(s["subState"], 0);
    EXPECT_EQ(s["activeField"], 0);
    EXPECT_EQ(s["cellCount"], c.cols * c.rows);
    ASSERT_TRUE(s["cellSize"].is_array());
    EXPECT_EQ(s["cellSize"][0], kSheetW / c.cols);
    EXPECT_EQ(s["cellSize"][1], kSheetH / c.rows);
  }
}

// Both counts erased to 0 and "次へ" clicked straight away: its press mends
// the across count, its release the down count, and then the click is tested.
TEST(SplitNext, ZerosAreMendedBeforeTheClickCounts) {
  Fixture f;
  ReplayResult r = f.run(clickField(1) + taps("backspace") + clickField(2) + taps("backspace") +
                         "move 310 385\npress left\nframe\nstate\nrelease left\nframe\nstate\n");
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["cols"], 1);
  EXPECT_EQ(r.states[0]["rows"], 0);
  EXPECT_EQ(r.states[1]["screen"], 3);
  EXPECT_EQ(r.states[1]["cellCount"], 1);
}

TEST(SplitBack, KeepsTheCountsAndReturnsToConfirmScreen) {
  Fixture f;
  ReplayResult r = f.run(setCount(1, 4) + setCount(2, 2) + kClickBack + "state\n" + kPark + "frame\n" + kClickYes +
                         "state\n");
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 1);
  EXPECT_EQ(r.states[0]["cols"], 4);
  EXPECT_EQ(r.states[0]["rows"], 2);
  EXPECT_FALSE(r.states[0]["sheet"].is_null());
  EXPECT_EQ(r.states[0]["cellCount"], 0);
  EXPECT_EQ(r.states[1]["screen"], 2);
  EXPECT_EQ(r.states[1]["cols"], 4);
  EXPECT_EQ(r.states[1]["rows"], 2);
  EXPECT_EQ(r.states[1]["activeField"], 0);
}

// --- the grid and its red strips --------------------------------------------------------

// At natural size the red strips cover exactly the sheet pixels that no cell
// takes: columns from cols x (width / cols) and rows from rows x (height / rows).
// Nothing else below the texts is red.
TEST(SplitGrid, RedStripsCoverTheRemainderOnly) {
  struct Case {
    int cols, rows;
  };
  const Case cases[] = {{8, 9}, {3, 4}, {1, 1}, {6, 1}, {1, 9}};
  for (const Case& c : cases) {
    Fixture f(0xFF000000 | kGreen);
    ReplayResult r = f.run(setCount(1, c.cols) + setCount(2, c.rows) + kPark + "frame\nshot grid.png\nstate\n");
    ASSERT_EQ(r.states.size(), 1u);
    ASSERT_EQ(r.states[0]["cols"], c.cols);
    ASSERT_EQ(r.states[0]["rows"], c.rows);
    Pixels shot = readPngFile(f.dir.file("grid.png"));
    const int cw = kSheetW / c.cols, ch = kSheetH / c.rows;
    auto onLine = [&](int x, int y) {
      const int sx = x - kViewLeft, sy = y - kViewTop;
      return (c.cols >= 2 && sx % cw == 0 && sx / cw >= 1 && sx / cw < c.cols) ||
             (c.rows >= 2 && sy % ch == 0 && sy / ch >= 1 && sy / ch < c.rows);
    };
    int wrong = 0;
    for (int y = 110; y < 480 && wrong < 5; ++y) {
      for (int x = 0; x < 640 && wrong < 5; ++x) {
        const bool inside = x > kViewLeft && x < kViewRight - 2 && y > kViewTop && y < kViewBottom - 2;
        const bool frameBox = x >= kViewLeft - 2 && x <= kViewRight && y >= kViewTop - 2 && y <= kViewBottom;
        const std::uint32_t got = shot.rgb(x, y);
        if (inside) {
          if (onLine(x, y)) continue;
          const bool remainder = (c.cols >= 2 && x - kViewLeft >= c.cols * cw) ||
                                 (c.rows >= 2 && y - kViewTop >= c.rows * ch);
          const std::uint32_t want = remainder ? kRed : kGreen;
          if (got != want) {
            ++wrong;
            ADD_FAILURE() << c.cols << "x" << c.rows << ": (" << x << ", " << y << ") is " << std::hex << got
                          << ", expected " << want;
          }
        } else if (!frameBox && got == kRed) {
          ++wrong;
          ADD_FAILURE() << c.cols << "x" << c.rows << ": red outside the view at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// More cells than pixels: every line falls on the view's edge; up to 320
// across (240 down) the strip then covers the whole view, beyond that there is
// no strip at all.
TEST(SplitGrid, CountsBeyondTheViewSize) {
  struct Case {
    int cols, rows;
    bool allRed;
  };
  const Case cases[] = {{200, 1, true}, {320, 1, true}, {321, 1, false}, {1, 240, true}, {1, 241, false},
                        {999, 999, false}};
  for (const Case& c : cases) {
    Fixture f(0xFF000000 | kGreen);
    ReplayResult r = f.run(setCount(1, c.cols) + setCount(2, c.rows) + kPark + "frame\nshot grid.png\n");
    Pixels shot = readPngFile(f.dir.file("grid.png"));
    int wrong = 0;
    for (int y = kViewTop + 1; y < kViewBottom - 2; ++y) {
      for (int x = kViewLeft + 1; x < kViewRight - 2; ++x) {
        const std::uint32_t want = c.allRed ? kRed : kGreen;
        if (shot.rgb(x, y) != want && ++wrong <= 3) {
          ADD_FAILURE() << c.cols << "x" << c.rows << ": (" << x << ", " << y << ") is " << std::hex
                        << shot.rgb(x, y) << ", expected " << want;
        }
      }
    }
  }
}

// A sheet shown reduced: the strips are the view rectangle's own remainder.
// 640 x 480 in (160, 120)-(480, 360), split 7 x 9: p = 45, q = 26, so red from
// x 475 and from y 354 (not where the sheet's own remainder would fall).
TEST(SplitGrid, ReducedSheetMarksTheViewRemainder) {
  TempDir dir;
  writePng(dir.file("big.png"), solidPixels(640, 480, 0xFF000000 | kGreen));
  // The field row starts at 80 - 53 = 27.
  ReplayResult r = runReplay("move 600 150\ndrop big.png\nframe\n" + kClickYes + "click 37 310\n" + taps("7 enter") +
                                 "click 108 310\n" + taps("9 enter") + kPark + "frame\nshot grid.png\nstate\n",
                             dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states[0]["cols"], 7);
  ASSERT_EQ(r.states[0]["rows"], 9);
  Pixels shot = readPngFile(dir.file("grid.png"));
  const int y = 130, x = 170;  // between grid lines
  EXPECT_EQ(shot.rgb(474, y), kGreen);
  EXPECT_EQ(shot.rgb(475, y), kRed);
  EXPECT_EQ(shot.rgb(477, y), kRed);
  EXPECT_EQ(shot.rgb(x, 353), kGreen);
  EXPECT_EQ(shot.rgb(x, 354), kRed);
  EXPECT_EQ(shot.rgb(x, 357), kRed);
  EXPECT_EQ(shot.rgb(160 + 45, y), kWhite) << "first vertical line";
  EXPECT_EQ(shot.rgb(x, 120 + 26), kWhite) << "first horizontal line";
}

// --- input that does not belong here ------------------------------------------------------

TEST(SplitInput, KeysHeldFromConfirmScreenTypeNothing) {
  Fixture f;
  ReplayResult r = runReplay("move 600 150\ndrop sheet.png\nframe\n"
                             "keydown 5\nkeydown left\nkeydown right\nkeydown kp7\nframe 3\n" +
                                 kClickYes + "frame 3\nstate\n" + clickField(1) + "frame 2\nstate\n",
                             f.dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 2);
  EXPECT_EQ(r.states[0]["cols"], 1);
  EXPECT_EQ(r.states[0]["rows"], 1);
  EXPECT_EQ(r.states[0]["activeField"], 0);
  EXPECT_EQ(r.states[1]["activeField"], 1);
  EXPECT_EQ(r.states[1]["editing"], 0) << "held arrows did not go down in this frame";
  EXPECT_EQ(r.states[1]["cols"], 1);
}

TEST(SplitInput, EraseKeyHeldFromBeforeClearsASelectedField) {
  Fixture f;
  ReplayResult r = runReplay("move 600 150\ndrop sheet.png\nframe\nkeydown backspace\nframe 3\n" + kClickYes +
                                 "frame 3\nstate\n" + clickField(2) + "state\nkeyup backspace\n" + kPark +
                                 "click 600 150\nstate\n",
                             f.dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["rows"], 1) << "no field active: nothing to erase";
  EXPECT_EQ(r.states[1]["rows"], 0);
  EXPECT_EQ(r.states[1]["editing"], 1);
  EXPECT_EQ(r.states[2]["rows"], 1);
}

TEST(SplitInput, ClicksOutsideTheWindowChangeNothing) {
  Fixture f;
  ReplayResult r = f.run(setCount(1, 12) + "click -5 -5\nclick -1 310\nclick 700 310\nclick 90 -300\n"
                         "click 640 480\nclick -20 385\nstate\n");
  ASSERT_EQ(r.states.size(), 1u);
  const auto& s = r.states[0];
  EXPECT_EQ(s["screen"], 2);
  EXPECT_EQ(s["cols"], 12);
  EXPECT_EQ(s["rows"], 1);
  EXPECT_EQ(s["activeField"], 0);
  EXPECT_EQ(s["armedLeft"], 0);
}

}  // namespace
