// OrderScreen: left clicks append cells to the play order, right clicks take
// a cell's latest entry out, the order is listed in pages of 54, and the grid
// shows registered cells blended over a red outline. Driven through
// `kavrin --replay`, from a dropped sheet on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

// A sheet in the work folder, natural size, view (220, 190)-(420, 290).
constexpr int kSheetW = 200;
constexpr int kSheetH = 100;

struct Grid {
  View view;
  int cols, rows;
  int pw() const { return (view.right - view.left) / cols; }
  int ph() const { return (view.bottom - view.top) / rows; }
  int cellX(int n) const { return view.left - 160 + (n - 1) % cols * pw(); }
  int cellY(int n) const { return view.top + (n - 1) / cols * ph(); }
  // A point well inside cell number n (1-based, row by row).
  int midX(int n) const { return cellX(n) + pw() / 2; }
  int midY(int n) const { return cellY(n) + ph() / 2; }
  std::string clickCell(int n, const char* button = "left") const { return click(midX(n), midY(n), button); }
};

Grid gridOf(int cols, int rows) { return {viewFor(kSheetW, kSheetH), cols, rows}; }

const std::string kStart = click(80, 395);     // "スタート" centred over [0, 160)
const std::string kBack = click(240, 395);     // "前に戻る" centred over [160, 320)
const std::string kPrevPage = click(338, 107);  // "＜" at (330, 100)
const std::string kNextPage = click(608, 107);  // "＞" at (600, 100)

std::vector<int> orderOf(const nlohmann::json& state) {
  std::vector<int> order;
  for (int i = 0; i < 108 && state["sequence"][i] != 0; ++i) order.push_back(state["sequence"][i]);
  return order;
}

std::vector<int> ints(const nlohmann::json& array) { return array.get<std::vector<int>>(); }

// A work folder holding sheet.png, a solid colour.
struct SheetDir {
  TempDir dir;
  explicit SheetDir(std::uint32_t argb = 0xFFC86432) {
    writePng(dir.file("sheet.png"), solidPixels(kSheetW, kSheetH, argb));
  }
  ReplayResult run(int cols, int rows, const std::string& rest) {
    return runReplay(toOrderScreen("sheet.png", kSheetW, kSheetH, cols, rows) + rest, dir.path);
  }
};

TEST(OrderScreen, ClicksAppendAndRightClicksRemoveTheLatestEntry) {
  SheetDir sheet;
  const Grid g = gridOf(4, 2);
  ReplayResult r = sheet.run(4, 2,
                             "state\n" + g.clickCell(3) + g.clickCell(5) + g.clickCell(3) + "state\n" +
                                 g.clickCell(3, "right") + "state\n" + g.clickCell(3, "right") + "state\n" +
                                 g.clickCell(1, "right") + g.clickCell(3, "right") + "state\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 5u);
  EXPECT_EQ(r.states[0]["screen"], 3);
  EXPECT_EQ(r.states[0]["cellCount"], 8);
  EXPECT_EQ(r.states[0]["cellSize"], nlohmann::json({50, 50}));

  EXPECT_EQ(orderOf(r.states[1]), (std::vector<int>{3, 5, 3}));
  EXPECT_EQ(r.states[1]["sequenceCount"], 3);
  EXPECT_EQ(ints(r.states[1]["registered"]), (std::vector<int>{2, 4}));

  // The later 3 goes; cell 3 still has an entry.
  EXPECT_EQ(orderOf(r.states[2]), (std::vector<int>{3, 5}));
  EXPECT_EQ(r.states[2]["sequenceCount"], 2);
  EXPECT_EQ(ints(r.states[2]["registered"]), (std::vector<int>{2, 4}));

  EXPECT_EQ(orderOf(r.states[3]), (std::vector<int>{5}));
  EXPECT_EQ(r.states[3]["sequenceCount"], 1);
  EXPECT_EQ(ints(r.states[3]["registered"]), (std::vector<int>{4}));

  // Right clicks on cells without an entry change nothing.
  EXPECT_EQ(orderOf(r.states[4]), (std::vector<int>{5}));
  EXPECT_EQ(r.states[4]["sequenceCount"], 1);
  EXPECT_EQ(ints(r.states[4]["registered"]), (std::vector<int>{4}));
  for (int slot = 1; slot < 110; ++slot) EXPECT_EQ(r.states[4]["sequence"][slot], 0) << slot;
}

// The 9 × 16 pixels of the character at index k of the list entry at page position p.
std::vector<std::uint32_t> entryGlyph(const Pixels& shot, int p, int k) {
  constexpr int kLabelWidth = 70;  // "(横,縦)=": four half-width characters (9 px) and two full-width (17 px)
  const int x0 = 330 + kLabelWidth * (1 + p / 18) + 9 * k;
  const int y0 = 120 + 20 * (p % 18);
  std::vector<std::uint32_t> glyph;
  for (int y = y0; y < y0 + 16; ++y)
    for (int x = x0; x < x0 + 9; ++x) glyph.push_back(shot.rgb(x, y));
  return glyph;
}

bool blank(const std::vector<std::uint32_t>& glyph) {
  for (std::uint32_t p : glyph)
    if (p != 0) return false;
  return true;
}

TEST(OrderScreen, ListShowsAcrossAndDownOfEachEntry) {
  SheetDir sheet;
  const Grid g = gridOf(4, 2);
  // Cells 6 and 4 first, then the rest: every digit 1 to 4 appears as a column.
  std::string clicks;
  for (int n : {6, 4, 1, 2, 3, 5, 7, 8}) clicks += g.clickCell(n);
  ReplayResult r = sheet.run(4, 2, clicks + "move 600 470\nframe\nstate\nshot list.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(orderOf(r.states[0]), (std::vector<int>{6, 4, 1, 2, 3, 5, 7, 8}));
  Pixels shot = readPngFile(sheet.dir.file("list.png"));

  // Entries at p = 0 .. 7 of the first column; nothing at p = 8.
  for (int p = 0; p < 8; ++p) EXPECT_FALSE(blank(entryGlyph(shot, p, 1))) << "entry " << p;
  EXPECT_TRUE(blank(entryGlyph(shot, 8, 1)));
  EXPECT_TRUE(blank(entryGlyph(shot, 18, 1)));

  // "(a,b)": the column digit is character 1, the row digit character 3.
  const auto across = [&](int p) { return entryGlyph(shot, p, 1); };
  const auto down = [&](int p) { return entryGlyph(shot, p, 3); };
  const auto one = across(2), two = across(3), three = across(4), four = across(1);
  EXPECT_NE(one, two);
  EXPECT_NE(one, three);
  EXPECT_NE(one, four);
  EXPECT_NE(two, three);
  EXPECT_NE(two, four);
  EXPECT_NE(three, four);
  // Cell 6 with 4 columns is (2,2); cell 4 is (4,1).
  EXPECT_EQ(across(0), two);
  EXPECT_EQ(down(0), two);
  EXPECT_EQ(down(1), one);
  // Cells 1, 2, 3 lie in row 1; 5, 7, 8 in row 2 at columns 1, 3, 4.
  for (int p : {2, 3, 4}) EXPECT_EQ(down(p), one) << p;
  EXPECT_EQ(across(5), one);
  EXPECT_EQ(across(6), three);
  EXPECT_EQ(across(7), four);
  for (int p : {5, 6, 7}) EXPECT_EQ(down(p), two) << p;
  // The brackets and comma are the same for every entry.
  for (int k : {0, 2, 4}) EXPECT_EQ(entryGlyph(shot, 0, k), entryGlyph(shot, 7, k)) << k;
}

TEST(OrderScreen, PagesTurnAtTheFiftyFifthEntryAndBack) {
  SheetDir sheet;
  const Grid g = gridOf(1, 1);
  const std::string add = g.clickCell(1);
  const std::string remove = g.clickCell(1, "right");
  std::string script;
  for (int i = 0; i < 54; ++i) script += add;
  script += "state\n";                                      // 0: 54 entries, first page
  script += add + "state\nshot second.png\n";               // 1: the 55th turns the page
  // 2: back to the first page, no automatic switch (listed from the frame after the turn)
  script += kPrevPage + "frame\nstate\nshot first.png\n";
  script += add + "state\n";                                // 3: 56 entries, still the first page
  script += kNextPage + "state\n";                          // 4: second page
  script += remove + "state\n";                             // 5: 55, second page
  script += remove + "state\n";                             // 6: 54, back to the first page
  script += add + "state\n";                                // 7: 55 again turns the page
  script += kPrevPage + remove + remove + "state\n";        // 8: 53 entries, "＞" kept
  script += kNextPage + "state\nshot below.png\n";          // 9: "＞" does nothing below 55, but shows
  script += add + add + "state\n";                          // 10: 55 without turning
  ReplayResult r = sheet.run(1, 1, script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 11u);
  const int expected[][2] = {{0, 54}, {1, 55}, {2, 55}, {2, 56}, {1, 56}, {1, 55},
                             {0, 54}, {1, 55}, {2, 53}, {2, 53}, {2, 55}};
  for (size_t i = 0; i < r.states.size(); ++i) {
    EXPECT_EQ(r.states[i]["subState"], expected[i][0]) << "state " << i;
    EXPECT_EQ(r.states[i]["sequenceCount"], expected[i][1]) << "state " << i;
  }

  // Second page: entry 55 at the first place, nothing after it; the "＜" box.
  Pixels second = readPngFile(sheet.dir.file("second.png"));
  EXPECT_FALSE(blank(entryGlyph(second, 0, 1)));
  EXPECT_TRUE(blank(entryGlyph(second, 1, 1)));
  EXPECT_EQ(second.rgb(321, 107), 0xFFFFFFu);
  // First page again: all 54 places filled, the "＞" box drawn.
  Pixels first = readPngFile(sheet.dir.file("first.png"));
  EXPECT_FALSE(blank(entryGlyph(first, 53, 1)));
  EXPECT_FALSE(blank(entryGlyph(first, 0, 1)));
  EXPECT_EQ(first.rgb(591, 107), 0xFFFFFFu);
  EXPECT_EQ(readPngFile(sheet.dir.file("below.png")).rgb(591, 107), 0xFFFFFFu);
}

int redPixelsInMessageLine(const Pixels& shot) {
  int red = 0;
  for (int y = 100; y < 117; ++y)
    for (int x = 350; x < 600; ++x) red += shot.rgb(x, y) == 0xFF0000;
  return red;
}

TEST(OrderScreen, AtMostOneHundredAndEightEntries) {
  SheetDir sheet;
  const Grid g = gridOf(1, 1);
  std::string script;
  for (int i = 0; i < 107; ++i) script += g.clickCell(1);
  script += "state\nshot below.png\n";
  script += g.clickCell(1) + "state\nshot full.png\n";
  script += g.clickCell(1) + "state\n";
  ReplayResult r = sheet.run(1, 1, script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["sequenceCount"], 107);
  EXPECT_EQ(r.states[1]["sequenceCount"], 108);
  EXPECT_EQ(r.states[2]["sequenceCount"], 108);
  for (int slot = 0; slot < 108; ++slot) EXPECT_EQ(r.states[2]["sequence"][slot], 1) << slot;
  EXPECT_EQ(r.states[2]["sequence"][108], 0);
  // "登録セル数最大です" in red only at 108.
  EXPECT_EQ(redPixelsInMessageLine(readPngFile(sheet.dir.file("below.png"))), 0);
  EXPECT_GT(redPixelsInMessageLine(readPngFile(sheet.dir.file("full.png"))), 20);
}

// Presses that are not one plain click: both buttons in one frame, held buttons.
TEST(OrderScreen, EachPressCountsOnce) {
  const Grid g = gridOf(4, 2);
  const auto at = [&](int n) { return "move " + std::to_string(g.midX(n)) + " " + std::to_string(g.midY(n)) + "\n"; };
  struct Case {
    const char* name;
    std::string script;
    std::vector<int> order;
    std::vector<int> registered;
  };
  const Case cases[] = {
      // The entry appended by the left button is the one the right button takes.
      {"both in one frame on a registered cell",
       g.clickCell(5) + g.clickCell(3) + at(5) + "press left\npress right\nframe\nrelease left\nrelease right\nframe\n",
       {5, 3},
       {2, 4}},
      {"both in one frame on a new cell",
       g.clickCell(3) + at(6) + "press left\npress right\nframe\nrelease left\nrelease right\nframe\n",
       {3},
       {2}},
      {"left held for seconds", at(2) + "press left\nframe 100\nrelease left\nframe\n", {2}, {1}},
      {"left held while moving over other cells",
       at(2) + "press left\nframe 3\n" + at(3) + "frame 45\n" + at(7) + "frame\nrelease left\nframe\n",
       {2},
       {1}},
      {"right held, then left pressed",
       at(2) + "press right\nframe\npress left\nframe 50\nrelease left\nrelease right\nframe\n",
       {2},
       {1}},
      {"right held on a registered cell",
       g.clickCell(2) + g.clickCell(2) + g.clickCell(2) + at(2) + "press right\nframe 60\nrelease right\nframe\n",
       {2, 2},
       {1}},
  };
  for (const Case& c : cases) {
    SheetDir sheet;
    ReplayResult r = sheet.run(4, 2, c.script + "state\n");
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    EXPECT_EQ(orderOf(r.states[0]), c.order) << c.name;
    EXPECT_EQ(r.states[0]["sequenceCount"], static_cast<int>(c.order.size())) << c.name;
    EXPECT_EQ(ints(r.states[0]["registered"]), c.registered) << c.name;
  }
}

TEST(OrderScreen, StartNeedsAnEntry) {
  SheetDir sheet;
  const Grid g = gridOf(2, 1);
  ReplayResult r = sheet.run(2, 1,
                             kStart + "state\nshot empty.png\n" + g.clickCell(2) + g.clickCell(2, "right") + kStart +
                                 "state\n" + g.clickCell(1) + kStart + "state\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["screen"], 3);
  EXPECT_EQ(r.states[0]["sequence"][109], 1);
  // "最低一つ以上セルを登録してください" in red while the order is empty.
  EXPECT_GT(redPixelsInMessageLine(readPngFile(sheet.dir.file("empty.png"))), 20);
  EXPECT_EQ(r.states[1]["screen"], 3) << "an order emptied again does not start";
  EXPECT_EQ(r.states[2]["screen"], 4);
  EXPECT_EQ(orderOf(r.states[2]), (std::vector<int>{1}));
  EXPECT_EQ(r.states[2]["sequence"][108], 0);
  EXPECT_EQ(r.states[2]["playState"], 0);
  EXPECT_EQ(r.states[2]["noOutline"], 0);
}

TEST(OrderScreen, BackDiscardsOrderAndCellsButKeepsCounts) {
  SheetDir sheet;
  const Grid g = gridOf(4, 2);
  ReplayResult r = sheet.run(4, 2,
                             g.clickCell(3) + g.clickCell(8) + g.clickCell(3) + kBack + "state\n" + click(320, 385) +
                                 "state\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  const nlohmann::json& back = r.states[0];
  EXPECT_EQ(back["screen"], 2);
  EXPECT_EQ(back["subState"], 0);
  EXPECT_EQ(back["cols"], 4);
  EXPECT_EQ(back["rows"], 2);
  EXPECT_EQ(back["cellCount"], 0);
  EXPECT_TRUE(back["cellSize"].is_null());
  EXPECT_EQ(back["sequenceCount"], 0);
  for (int slot = 0; slot < 110; ++slot) EXPECT_EQ(back["sequence"][slot], 0) << slot;
  // "次へ" with the same counts: fresh cells, none registered.
  const nlohmann::json& again = r.states[1];
  EXPECT_EQ(again["screen"], 3);
  EXPECT_EQ(again["subState"], 0);
  EXPECT_EQ(again["cellCount"], 8);
  EXPECT_TRUE(again["registered"].empty());
  EXPECT_EQ(again["sequenceCount"], 0);
}

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

void expectNear(std::uint32_t actual, int r, int g, int b, const std::string& what) {
  EXPECT_NEAR(channel(actual, 16), r, 1) << what;
  EXPECT_NEAR(channel(actual, 8), g, 1) << what;
  EXPECT_NEAR(channel(actual, 0), b, 1) << what;
}

TEST(OrderScreen, RegisteredCellsAreBlendedOverTheBackgroundAndARedOutline) {
  constexpr int kR = 200, kG = 100, kB = 50;  // the sheet's colour, 0xC86432
  const auto blend = [](int over, int under) { return (over * 150 + under * 105) / 255; };
  struct Case {
    const char* name;
    const char* prefix;
    int bg;
    std::uint32_t fg;
  };
  const Case cases[] = {
      {"black window", "", 0, 0xFFFFFF},
      {"white window", "click 20 10\n", 255, 0x000000},
  };
  const Grid g = gridOf(4, 2);
  for (const Case& c : cases) {
    SheetDir sheet;
    ReplayResult r = runReplay(std::string(c.prefix) + toOrderScreen("sheet.png", kSheetW, kSheetH, 4, 2) +
                                   g.clickCell(6) + "move 600 470\nframe\nstate\nshot grid.png\n",
                               sheet.dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(ints(r.states[0]["registered"]), std::vector<int>{5}) << c.name;
    Pixels shot = readPngFile(sheet.dir.file("grid.png"));
    // Registered cell 6: inside, the cell over the background; on the outline, over red.
    expectNear(shot.rgb(g.midX(6), g.midY(6)), blend(kR, c.bg), blend(kG, c.bg), blend(kB, c.bg),
               std::string(c.name) + ": inside a registered cell");
    expectNear(shot.rgb(g.cellX(6), g.midY(6)), blend(kR, 255), blend(kG, 0), blend(kB, 0),
               std::string(c.name) + ": outline of a registered cell");
    // Unregistered cell 7: opaque, with an outline in the foreground colour.
    EXPECT_EQ(shot.rgb(g.midX(7), g.midY(7)), 0xC86432u) << c.name;
    EXPECT_EQ(shot.rgb(g.cellX(7), g.midY(7)), c.fg) << c.name;
    EXPECT_EQ(shot.rgb(g.midX(7), g.cellY(7)), c.fg) << c.name;
  }
}

// A cell's hit area is its drawn rectangle (x, y)-(x + pw - 1, y + ph - 1),
// right and bottom exclusive: the last column and row of each pw × ph step hit nothing.
TEST(OrderScreen, CellHitAreas) {
  SheetDir sheet;
  // 4 × 2 cells of 50 × 50 view pixels from (60, 190).
  struct Point {
    int x, y;
    int cell;  // 0: nothing
  };
  const Point points[] = {
      {60, 190, 1}, {108, 238, 1}, {109, 200, 0}, {80, 239, 0}, {59, 200, 0},
      {60, 189, 0}, {110, 200, 2}, {60, 240, 5}, {258, 288, 8}, {259, 288, 0},
  };
  std::string script;
  for (const Point& p : points) script += click(p.x, p.y) + click(p.x, p.y, "right") + click(p.x, p.y) + "state\n";
  ReplayResult r = sheet.run(4, 2, script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), std::size(points));
  std::vector<int> order;
  for (size_t i = 0; i < std::size(points); ++i) {
    if (points[i].cell != 0) order.push_back(points[i].cell);
    EXPECT_EQ(orderOf(r.states[i]), order) << points[i].x << "," << points[i].y;
  }
}

// A reduced sheet split finer than its view: cells one view pixel wide cannot
// be registered.
TEST(OrderScreen, CellsOnePixelWideInTheViewTakeNoClicks) {
  struct Case {
    int cols;
    bool registers;
  };
  for (const Case c : {Case{200, false}, Case{100, true}}) {
    TempDir dir;
    writePng(dir.file("big.png"), solidPixels(640, 480, 0xFF3080A0));
    // View (160, 120)-(480, 360), shown 160 px to the left on this screen.
    ReplayResult r = runReplay(toOrderScreen("big.png", 640, 480, c.cols, 1) + click(1, 200) + click(100, 300) +
                                   click(250, 130) + "state\n",
                               dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.cols << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["screen"], 3) << c.cols;
    EXPECT_EQ(r.states[0]["cellCount"], c.cols) << c.cols;
    EXPECT_EQ(r.states[0]["sequenceCount"], c.registers ? 3 : 0) << c.cols;
  }
}

// --- All, Clear and Shift ranges ------------------------------------------------

const std::string kAll = click(80, 435);     // "全部" centred over [0, 160) at y 430
const std::string kClear = click(240, 435);  // "クリア" centred over [160, 320) at y 430
const std::string kPark = "move 600 470\nframe\n";

std::string shiftClick(const Grid& g, int n, const char* key = "shift") {
  return std::string("keydown ") + key + "\n" + g.clickCell(n) + "keyup " + key + "\n";
}

// What each cell of a 4 × 2 sheet of 50 × 50 cells holds.
enum class Fill {
  Opaque,         // the sheet's colour throughout
  Clear,          // alpha 0, with colour bits that are not black
  LastPixel,      // clear but for the cell's bottom-right pixel
  FaintPixel,     // clear but for one pixel of alpha 1
  Black,          // opaque black: the transparent colour until one is picked
  Magenta,        // opaque magenta
  ClearAndBlack,  // the left half clear, the right half opaque black
};

std::uint32_t fillPixel(Fill fill, int x, int y) {
  switch (fill) {
    case Fill::Opaque: return 0xFFC86432;
    case Fill::Clear: return 0x00123456;
    case Fill::LastPixel: return x == 49 && y == 49 ? 0xFFC86432 : 0x00C86432;
    case Fill::FaintPixel: return x == 20 && y == 30 ? 0x01C86432 : 0x00000000;
    case Fill::Black: return 0xFF000000;
    case Fill::Magenta: return 0xFFFF00FF;
    case Fill::ClearAndBlack: return x < 25 ? 0x00000000 : 0xFF000000;
  }
  return 0;
}

// Cells 1 to 8, row by row: what shows is 1, 3, 5, 7, 8 with black left out,
// and 1, 3, 4, 6, 7, 8 once magenta is the transparent colour.
constexpr Fill kMixedCells[8] = {Fill::Opaque, Fill::Clear,         Fill::LastPixel,  Fill::Black,
                                 Fill::Magenta, Fill::ClearAndBlack, Fill::FaintPixel, Fill::Opaque};

void writeMixedSheet(const TempDir& dir) {
  Pixels p = solidPixels(kSheetW, kSheetH, 0);
  for (int y = 0; y < kSheetH; ++y) {
    for (int x = 0; x < kSheetW; ++x) {
      p.argb[static_cast<size_t>(y) * kSheetW + x] = fillPixel(kMixedCells[y / 50 * 4 + x / 50], x % 50, y % 50);
    }
  }
  writePng(dir.file("sheet.png"), p);
}

TEST(OrderTools, AllAppendsEveryCellThatShowsSomething) {
  const Grid g = gridOf(4, 2);
  // From the playback screen: magenta picked on cell 5 (sheet pixel (15, 75)),
  // the same file dropped again, back to the order screen, the order cleared.
  const std::string pickMagenta = toPlayback("sheet.png", kSheetW, kSheetH, 4, 2, {1}) + click(60, 32) +
                                  click(220 + 15, 190 + 75) + "drop sheet.png\nframe 2\n" + click(557, 405) +
                                  "tap backspace\n";
  struct Case {
    const char* name;
    std::string script;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"the button", toOrderScreen("sheet.png", kSheetW, kSheetH, 4, 2) + kAll, {1, 3, 5, 7, 8}},
      {"the A key", toOrderScreen("sheet.png", kSheetW, kSheetH, 4, 2) + "tap a\n", {1, 3, 5, 7, 8}},
      {"after a click: appended",
       toOrderScreen("sheet.png", kSheetW, kSheetH, 4, 2) + g.clickCell(8) + kAll,
       {8, 1, 3, 5, 7, 8}},
      {"magenta picked", pickMagenta + "tap a\n", {1, 3, 4, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeMixedSheet(dir);
    ReplayResult r = runReplay(c.script + "state\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    EXPECT_EQ(r.states[0]["screen"], 3) << c.name;
    EXPECT_EQ(orderOf(r.states[0]), c.order) << c.name;
    EXPECT_EQ(r.states[0]["sequenceCount"], static_cast<int>(c.order.size())) << c.name;
    std::vector<int> registered;
    for (int n = 1; n <= 8; ++n)
      if (std::find(c.order.begin(), c.order.end(), n) != c.order.end()) registered.push_back(n - 1);
    EXPECT_EQ(ints(r.states[0]["registered"]), registered) << c.name;
  }
}

// The range runs from the order's last entry to the clicked cell, either way;
// empty cells inside it are left out, the clicked cell is appended once.
TEST(OrderTools, ShiftClickAppendsTheRangeFromTheLastEntry) {
  const Grid g = gridOf(4, 2);
  struct Step {
    std::string lines;
    std::vector<int> appended;
  };
  const Step steps[] = {
      {shiftClick(g, 6), {6}},                             // an empty order: the clicked cell alone, empty or not
      {shiftClick(g, 1), {5, 3, 1}},                       // backwards, 4 and 2 empty
      {shiftClick(g, 8), {3, 5, 7, 8}},                    // forwards
      {shiftClick(g, 8), {8}},                             // onto the last entry's own cell
      {shiftClick(g, 6, "54"), {7, 6}},                    // the right Shift key
      {g.clickCell(2), {2}},                               // Shift up again: a plain click
      {"keydown shift\n" + g.clickCell(2, "right") + "keyup shift\n", {}},  // right clicks still remove
  };
  std::string script;
  for (const Step& step : steps) script += step.lines + "state\n";
  TempDir dir;
  writeMixedSheet(dir);
  ReplayResult r = runReplay(toOrderScreen("sheet.png", kSheetW, kSheetH, 4, 2) + script, dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), std::size(steps));
  std::vector<int> order;
  for (size_t i = 0; i < std::size(steps); ++i) {
    order.insert(order.end(), steps[i].appended.begin(), steps[i].appended.end());
    if (i + 1 == std::size(steps)) order.pop_back();
    EXPECT_EQ(orderOf(r.states[i]), order) << "step " << i;
    EXPECT_EQ(r.states[i]["sequenceCount"], static_cast<int>(order.size())) << "step " << i;
  }
  EXPECT_EQ(ints(r.states.back()["registered"]), (std::vector<int>{0, 2, 4, 5, 6, 7}));
}

std::vector<int> oneTo(int last) {
  std::vector<int> order;
  for (int n = 1; n <= last; ++n) order.push_back(n);
  return order;
}

// 200 opaque cells of 10 × 10 view pixels: more than the order holds.
TEST(OrderTools, BulkAppendsStopAtOneHundredAndEightEntries) {
  SheetDir sheet;
  const Grid g = gridOf(20, 10);
  struct Case {
    const char* name;
    std::string script;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"All", kAll, oneTo(108)},
      {"All twice", kAll + "tap a\n", oneTo(108)},
      {"All after 100 entries", g.clickCell(1) + shiftClick(g, 100) + kAll, [] {
         std::vector<int> order = oneTo(100);
         for (int n = 1; n <= 8; ++n) order.push_back(n);
         return order;
       }()},
      {"a range past the end", g.clickCell(1) + shiftClick(g, 200), oneTo(108)},
      {"a range backwards past the end", g.clickCell(200) + shiftClick(g, 1), [] {
         std::vector<int> order;
         for (int n = 200; n > 92; --n) order.push_back(n);
         return order;
       }()},
      {"a range on a full order", kAll + shiftClick(g, 150), oneTo(108)},
  };
  for (const Case& c : cases) {
    ReplayResult r = sheet.run(20, 10, c.script + kPark + "state\nshot full.png\n");
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    EXPECT_EQ(orderOf(r.states[0]), c.order) << c.name;
    EXPECT_EQ(r.states[0]["sequenceCount"], 108) << c.name;
    EXPECT_EQ(r.states[0]["sequence"][108], 0) << c.name;
    EXPECT_GT(redPixelsInMessageLine(readPngFile(sheet.dir.file("full.png"))), 20) << c.name << ": no full message";
  }
}

TEST(OrderTools, ClearEmptiesTheOrderAndStartsOnTheFirstPage) {
  const Grid g = gridOf(20, 10);
  // 60 entries, the list turned back to its first page, which then stays.
  const std::string sixty = g.clickCell(1) + shiftClick(g, 60) + kPrevPage;
  for (const std::string& clear : {kClear, std::string("tap backspace\n")}) {
    SheetDir sheet;
    ReplayResult r = sheet.run(20, 10,
                               sixty + kPark + "state\n" + clear + kPark + "state\nshot cleared.png\n" + clear +
                                   "state\n" + g.clickCell(1) + shiftClick(g, 55) + "state\n");
    ASSERT_EQ(r.exitCode, 0) << clear << r.stderrText;
    ASSERT_EQ(r.states.size(), 4u) << clear;
    const nlohmann::json &before = r.states[0], &cleared = r.states[1];
    EXPECT_EQ(before["sequenceCount"], 60) << clear;
    EXPECT_EQ(before["subState"], 2) << clear;
    EXPECT_EQ(cleared["sequenceCount"], 0) << clear;
    EXPECT_EQ(cleared["subState"], 0) << clear;
    EXPECT_TRUE(cleared["registered"].empty()) << clear;
    for (int slot = 0; slot < 109; ++slot) EXPECT_EQ(cleared["sequence"][slot], 0) << clear << slot;
    EXPECT_EQ(cleared["sequence"][109], 1) << clear << ": the empty order is flagged";
    // The widget fields end the frame as Back leaves them, whatever was used.
    EXPECT_EQ(cleared["anchorX"], before["anchorX"]) << clear;
    EXPECT_EQ(cleared["lastTextWidth"], before["lastTextWidth"]) << clear;
    EXPECT_GT(redPixelsInMessageLine(readPngFile(sheet.dir.file("cleared.png"))), 20) << clear;
    EXPECT_EQ(r.states[2]["sequenceCount"], 0) << clear << ": clearing an empty order";
    // The page turns by itself again.
    EXPECT_EQ(r.states[3]["sequenceCount"], 55) << clear;
    EXPECT_EQ(r.states[3]["subState"], 1) << clear;
  }
}

// Appending many entries at once turns the page as the 55th entry alone does:
// on the first page that turns by itself, not on the one that stays.
TEST(OrderTools, BulkAppendsTurnThePageAtTheFiftyFifthEntry) {
  const Grid g = gridOf(20, 10);
  struct Case {
    const char* name;
    std::string script;
    int count;
    int page;
  };
  const Case cases[] = {
      {"a range to 54", g.clickCell(1) + shiftClick(g, 54), 54, 0},
      {"a range to 55", g.clickCell(1) + shiftClick(g, 55), 55, 1},
      {"a range over 55", g.clickCell(1) + shiftClick(g, 50) + shiftClick(g, 70), 70, 1},
      {"All from 54", g.clickCell(1) + shiftClick(g, 54) + "tap a\n", 108, 1},
      {"All on the page that stays", g.clickCell(1) + shiftClick(g, 60) + kPrevPage + kAll, 108, 2},
  };
  for (const Case& c : cases) {
    SheetDir sheet;
    ReplayResult r = sheet.run(20, 10, c.script + kPark + "state\nshot list.png\n");
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    EXPECT_EQ(r.states[0]["sequenceCount"], c.count) << c.name;
    EXPECT_EQ(r.states[0]["subState"], c.page) << c.name;
    // The first place of the page shown is filled: the second page lists entry 55 on.
    EXPECT_FALSE(blank(entryGlyph(readPngFile(sheet.dir.file("list.png")), 0, 1))) << c.name;
  }
}

}  // namespace
