// The grid geometry: through `kavrin --replay` the cell size, offset and gap
// fields of the split screen kept in step with the counts, the cut they make,
// the grid they draw, and a tileset with a margin and gaps saved and loaded
// again, the list as a reader that knows only the counts reads it; through
// `kavrin --export` the cells of any geometry, read back with libpng.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/grid_geometry.h"
#include "support/grid_text.h"
#include "support/pixel_compare.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

const char* const kList = "Kavrin~animation_mode~.txt";

// A tileset of 8 x 4 tiles of 32 x 32 pixels with a 1-pixel margin all round
// and 1-pixel gaps: 265 x 133, shown at its own size. Gutters are grey; each
// tile has its own colour with a mark at its top left; the last two tiles are
// fully transparent.
constexpr int kTile = 32, kTileCols = 8, kTileRows = 4;
constexpr int kSheetW = 1 + kTileCols * 33, kSheetH = 1 + kTileRows * 33;
constexpr std::uint32_t kGutter = 0xFF808080;
const View kView = viewFor(kSheetW, kSheetH);

std::uint32_t tileColour(int n) { return 0xFF000000u | static_cast<std::uint32_t>(0x0A1420 * (n + 1)); }

Pixels tileset() {
  Pixels sheet = solidPixels(kSheetW, kSheetH, kGutter);
  for (int n = 0; n < kTileCols * kTileRows; ++n) {
    const int left = 1 + n % kTileCols * 33, top = 1 + n / kTileCols * 33;
    for (int y = 0; y < kTile; ++y) {
      for (int x = 0; x < kTile; ++x) {
        std::uint32_t colour = n >= 30 ? 0 : tileColour(n);
        if (n < 30 && x < 3 && y == 0) colour = 0xFFFFFFFF;
        sheet.argb[(top + y) * kSheetW + left + x] = colour;
      }
    }
  }
  return sheet;
}

// Fields of the split screen's geometry column, right of the sheet: "12345×12345"
// (107 px) centred over [viewRight, 640); the cell size, offset and gap rows.
const int kColumnLeft = kView.right + (640 - kView.right) / 2 - 107 / 2;
constexpr int kRowY[3] = {266, 311, 356};
enum Field { CellW, CellH, OffX, OffY, GapX, GapY };
std::string clickField(Field f) { return click(kColumnLeft + (f % 2) * 71 + 10, kRowY[f / 2] + 10); }
// Types n into a field and leaves it with Enter.
std::string set(Field f, int n) { return clickField(f) + typeNumber(n) + "tap enter\n"; }
// The counts, in the field row left of the sheet.
const int kCountsLeft = kView.left / 2 - 107 / 2;
std::string setCounts(int cols, int rows) {
  return click(kCountsLeft + 10, 310) + typeNumber(cols) + "tap enter\n" + click(kCountsLeft + 81, 310) +
         typeNumber(rows) + "tap enter\n";
}
std::string tilesetGeometry() {
  return set(CellW, 32) + set(CellH, 32) + set(OffX, 1) + set(OffY, 1) + set(GapX, 1) + set(GapY, 1);
}
const std::string kNext = click(320, 385);
const std::string kPark = "move 600 150\nframe\n";

struct Fixture {
  TempDir dir;
  Fixture() { writePng(dir.file("tiles.png"), tileset()); }
  static std::string toSplit() { return "drop tiles.png\nframe 2\n" + click(260, 385) + "frame\n"; }
  ReplayResult run(const std::string& script) const {
    ReplayResult r = runReplay(toSplit() + script, dir.path);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  }
};

GridGeometry geometryOf(const nlohmann::json& s) {
  return {s["cols"], s["rows"], s["cellWidth"], s["cellHeight"], s["offsetX"], s["offsetY"], s["gapX"], s["gapY"]};
}

TEST(GridFields, TheSplitScreenShowsTheCutOfTheCounts) {
  Fixture f;
  ReplayResult r = f.run("state\n" + setCounts(3, 2) + "state\n");
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(describe(geometryOf(r.states[0])), describe({1, 1, kSheetW, kSheetH, 0, 0, 0, 0}));
  EXPECT_EQ(describe(geometryOf(r.states[1])), describe({3, 2, kSheetW / 3, kSheetH / 2, 0, 0, 0, 0}));
}

// Counts and cell size follow each other; offset and gap move whichever of
// them was not set last. Each script starts on the split screen of the tileset.
TEST(GridFields, CountsSizeOffsetAndGapKeptInStep) {
  struct Case {
    const char* what;
    std::string script;
    GridGeometry expected;
  };
  const Case cases[] = {
      {"counts give the size", setCounts(8, 4), {8, 4, 33, 33, 0, 0, 0, 0}},
      {"the size gives the counts", set(CellW, 32) + set(CellH, 40), {8, 3, 32, 40, 0, 0, 0, 0}},
      {"the tileset from its size", tilesetGeometry(), {8, 4, 32, 32, 1, 1, 1, 1}},
      {"the tileset from its counts",
       setCounts(8, 4) + set(OffX, 1) + set(OffY, 1) + set(GapX, 1) + set(GapY, 1), {8, 4, 32, 32, 1, 1, 1, 1}},
      {"counts after a size", set(CellW, 32) + setCounts(5, 4), {5, 4, 53, 33, 0, 0, 0, 0}},
      {"a gap after the size moves the counts", set(CellW, 60) + set(GapX, 10), {3, 1, 60, kSheetH, 0, 0, 10, 0}},
      {"a size larger than the sheet keeps one cell", set(CellW, 300), {1, 1, 300, kSheetH, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Fixture f;
    ReplayResult r = f.run(c.script + "state\n");
    ASSERT_EQ(r.states.size(), 1u) << c.what;
    EXPECT_EQ(describe(geometryOf(r.states[0])), describe(c.expected)) << c.what;
  }
}

// The fields take the count fields' caret rules: selected, a digit replaces
// the number; Left, then a digit inserts it before the last digit.
TEST(GridFields, EditedAtACaretLikeTheCounts) {
  Fixture f;
  ReplayResult r = f.run(clickField(CellW) + "state\ntap 3\ntap 2\ntap left\ntap 1\nstate\ntap enter\nstate\n");
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["activeField"], 3);
  EXPECT_EQ(r.states[0]["editing"], 0);
  EXPECT_EQ(r.states[1]["cellWidth"], 312);
  EXPECT_EQ(r.states[1]["editing"], 1);
  EXPECT_EQ(r.states[2]["activeField"], 0);
  EXPECT_EQ(r.states[2]["cols"], 1);
}

// Next cuts whole cells of at least 2 x 2 only; a refused geometry stays on the screen.
TEST(GridFields, NextTakesWholeCellsOnly) {
  struct Case {
    const char* what;
    std::string script;
    int cellCount;  // 0: refused
    int cellWidth, cellHeight;
  };
  const Case cases[] = {
      {"the tileset", tilesetGeometry(), 32, 32, 32},
      {"the counts alone", setCounts(8, 4), 32, 33, 33},
      {"an offset past every cell", set(CellW, 200) + set(OffX, 100), 0, 0, 0},
      {"cells of 1 pixel", set(CellW, 1), 0, 0, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    ReplayResult r = f.run(c.script + kNext + "state\n");
    ASSERT_EQ(r.states.size(), 1u) << c.what;
    const auto& s = r.states[0];
    if (c.cellCount == 0) {
      EXPECT_EQ(s["screen"], 2) << c.what;
      EXPECT_EQ(s["cellCount"], 0) << c.what;
      continue;
    }
    EXPECT_EQ(s["screen"], 3) << c.what;
    EXPECT_EQ(s["cellCount"], c.cellCount) << c.what;
    EXPECT_EQ(s["cellSize"], nlohmann::json::array({c.cellWidth, c.cellHeight})) << c.what;
  }
}

// Margins and gaps are marked in red like the remainder strips; the tiles show.
TEST(GridFields, MarginsAndGapsAreMarkedRed) {
  Fixture f;
  ReplayResult r = f.run(tilesetGeometry() + kPark + "shot grid.png\n");
  const Pixels shot = readPngFile(f.dir.file("grid.png"));
  const int left = kView.left, top = kView.top;
  EXPECT_EQ(shot.rgb(left + 33, top + 16), 0xFF0000u) << "the gap after the first column";
  EXPECT_EQ(shot.rgb(left + 16, top + 33), 0xFF0000u) << "the gap after the first row";
  EXPECT_EQ(shot.rgb(left + 16, top + 16), tileColour(0) & 0xFFFFFF) << "inside the first tile";
  EXPECT_EQ(shot.rgb(left + 33 * 7 + 16, top + 33 + 16), tileColour(15) & 0xFFFFFF) << "inside tile 16";
}

// --- read from the sheet ----------------------------------------------------------

// "推測する" (64 px) centred over [viewRight, 640) at y 394.
std::string clickGuess(const View& view) { return click(view.right + (640 - view.right) / 2, 400); }

TEST(GridGuessed, TheButtonAndTheGKeyFillTheFieldsFromTheSheet) {
  for (const std::string& ask : {std::string("tap g\n"), clickGuess(kView)}) {
    Fixture f;
    ReplayResult r = f.run(setCounts(2, 2) + ask + "state\n" + kNext + "state\n");
    ASSERT_EQ(r.states.size(), 2u) << ask;
    EXPECT_EQ(describe(geometryOf(r.states[0])), describe({8, 4, 32, 32, 1, 1, 1, 1})) << ask;
    EXPECT_EQ(r.states[1]["screen"], 3) << ask;
    EXPECT_EQ(r.states[1]["cellCount"], 32) << ask;
    EXPECT_EQ(r.states[1]["cellSize"], nlohmann::json::array({32, 32})) << ask;
  }
}

// A tileset of 8 x 7 unlike tiles of 12 x 12, edge to edge on clear pixels:
// noise blobs that reach the tile's top and bottom in every other tile, so
// the rows show only in the columns' square. The guess offers three grids.
Pixels unlikeTiles() {
  Pixels sheet = solidPixels(96, 84, 0x00000000);
  auto noise = [](int x, int y, int n) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(n) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
  };
  for (int n = 0; n < 56; ++n) {
    const int inset = n % 2 ? static_cast<int>(noise(n, 1, 7) % 4) : 0;
    for (int y = inset; y < 12 - inset; ++y) {
      const int reach = 3 + static_cast<int>(noise(n, y, 3) % 4);
      for (int x = 6 - reach; x < 6 + reach; ++x) {
        sheet.argb[static_cast<size_t>(n / 8 * 12 + y) * 96 + n % 8 * 12 + x] = 0xFF000000u | noise(x, y, n);
      }
    }
  }
  return sheet;
}

// Pixels of the foreground colour right of the guess button's box (its
// right edge about 41 pixels right of the span's middle), where "1/3" says
// which guessed grid is shown.
int shownCandidateInk(const Pixels& shot, const View& view) {
  const int pastTheBox = view.right + (640 - view.right) / 2 + 32 + 9 + 3;
  int ink = 0;
  for (int y = 394; y < 411; ++y)
    for (int x = pastTheBox; x < 640; ++x) ink += shot.rgb(x, y) == 0xFFFFFFu;
  return ink;
}

// G again shows the next grid the guess offered, then the first again; "1/3"
// beside the button says which, in either language, and goes once the grid is
// edited. A sheet with one clear grid shows no such line.
TEST(GridGuessed, GAgainCyclesThroughTheGridsOffered) {
  TempDir dir;
  writePng(dir.file("unlike.png"), unlikeTiles());
  const View view = viewFor(96, 84);
  const std::string toSplit = "drop unlike.png\nframe 2\n" + click(260, 385) + "frame\n";
  const std::string script = toSplit + "tap g\n" + kPark + "state\nshot first.png\n" + "tap g\n" + kPark +
                             "state\nshot second.png\ntap g\nstate\ntap g\nstate\n" +
                             click(view.left / 2 - 107 / 2 + 10, 310) + "tap 5\ntap enter\n" + kPark +
                             "state\nshot edited.png\ntap g\nstate\n";
  const GridGeometry offered[3] = {
      {8, 7, 12, 12, 0, 0, 0, 0}, {4, 7, 24, 12, 0, 0, 0, 0}, {8, 2, 12, 36, 0, 0, 0, 0}};
  for (const char* lang : {"ja", "en"}) {
    ReplayResult r = runReplayWith({"--lang", lang}, script, dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.states.size(), 6u) << lang;
    EXPECT_EQ(describe(geometryOf(r.states[0])), describe(offered[0])) << lang;
    EXPECT_EQ(describe(geometryOf(r.states[1])), describe(offered[1])) << lang;
    EXPECT_EQ(describe(geometryOf(r.states[2])), describe(offered[2])) << lang;
    EXPECT_EQ(describe(geometryOf(r.states[3])), describe(offered[0])) << lang << ": back to the first";
    EXPECT_EQ(r.states[4]["cols"], 5) << lang;
    EXPECT_EQ(describe(geometryOf(r.states[5])), describe(offered[0])) << lang << ": a new guess after an edit";
    const Pixels first = readPngFile(dir.file("first.png")), second = readPngFile(dir.file("second.png"));
    EXPECT_GT(shownCandidateInk(first, view), 20) << lang << ": \"1/3\" beside the button";
    EXPECT_GT(shownCandidateInk(second, view), 20) << lang << ": \"2/3\" beside the button";
    EXPECT_NE(first.argb, second.argb) << lang;
    EXPECT_EQ(shownCandidateInk(readPngFile(dir.file("edited.png")), view), 0) << lang << ": gone after an edit";
  }
  Fixture tiles;
  ReplayResult one = tiles.run("tap g\n" + kPark + "state\nshot one.png\n");
  EXPECT_EQ(describe(geometryOf(one.states.at(0))), describe({8, 4, 32, 32, 1, 1, 1, 1}));
  EXPECT_EQ(shownCandidateInk(readPngFile(tiles.dir.file("one.png")), kView), 0) << "one clear grid: no line";
}

// A sheet of one colour shows no grid: the fields stay, a red line says so.
TEST(GridGuessed, NoGridChangesNothingAndSaysSo) {
  TempDir dir;
  writePng(dir.file("flat.png"), solidPixels(100, 50, 0xFF10C020));
  const View view = viewFor(100, 50);
  ReplayResult r = runReplay("drop flat.png\nframe 2\n" + click(260, 385) + "frame\nstate\n" + clickGuess(view) +
                                 kPark + "state\nshot none.png\n",
                             dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(describe(geometryOf(r.states[1])), describe(geometryOf(r.states[0])));
  const Pixels shot = readPngFile(dir.file("none.png"));
  int red = 0;
  for (int y = 420; y < 437; ++y)
    for (int x = view.right; x < 640; ++x) red += shot.rgb(x, y) == 0xFF0000u;
  EXPECT_GT(red, 20) << "the line saying that no grid was found";
}

// --- saved and loaded -------------------------------------------------------------

// The list as a reader that follows the list file's words alone reads it: four
// words after the name, the rest of the rows line dropped.
struct PlainEntry {
  std::string name;
  int sizeX = 0, sizeY = 0, cols = 0, rows = 0;
  std::vector<int> sequence;
  int flagCount = 0;
  std::string comment;
};

std::vector<PlainEntry> readPlainList(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "<-><->");
  int count = 0;
  in >> count;
  std::getline(in, line);  // the rest of the count line
  std::vector<PlainEntry> entries;
  for (int i = 0; i < count; ++i) {
    PlainEntry e;
    std::getline(in, line);
    EXPECT_EQ(line, "<-><->");
    std::getline(in, e.name);
    in >> e.sizeX >> e.sizeY >> e.cols >> e.rows;
    std::getline(in, line);  // the rest of the rows line
    std::getline(in, line);
    std::istringstream sequence(line);
    for (int n; sequence >> n;) e.sequence.push_back(n);
    std::getline(in, line);
    std::istringstream flags(line);
    for (int n; flags >> n;) ++e.flagCount;
    std::getline(in, e.comment);
    entries.push_back(e);
  }
  return entries;
}

// Cells of the tileset on the order screen: the view divided by the counts.
std::string clickCell(int n) {
  const int pw = (kView.right - kView.left) / kTileCols, ph = (kView.bottom - kView.top) / kTileRows;
  return click(kView.left - 160 + n % kTileCols * pw + pw / 2, kView.top + n / kTileCols * ph + ph / 2);
}
const std::string kStart = click(80, 395) + "frame 2\n";

TEST(GridSaved, ATilesetWithMarginAndGapsIsSavedAndLoadedWithItsTiles) {
  Fixture f;
  ReplayResult saved = f.run(tilesetGeometry() + kNext + clickCell(9) + clickCell(0) + kStart + saveSetup("") +
                             "state\n");
  ASSERT_EQ(saved.states.size(), 1u);
  ASSERT_EQ(saved.states[0]["writeResult"], 1);
  const std::string list = readFile(f.dir.file(kList));
  EXPECT_NE(list.find("\n8\n4 cell 32 32 offset 1 1 gap 1 1\n"), std::string::npos) << list;

  const std::vector<PlainEntry> plain = readPlainList(list);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].name, "tiles.png");
  EXPECT_EQ(plain[0].sizeX, kSheetW);
  EXPECT_EQ(plain[0].sizeY, kSheetH);
  EXPECT_EQ(plain[0].cols, 8);
  EXPECT_EQ(plain[0].rows, 4);
  ASSERT_EQ(plain[0].sequence.size(), 110u);
  EXPECT_EQ(plain[0].sequence[0], 10);
  EXPECT_EQ(plain[0].sequence[1], 1);
  EXPECT_EQ(plain[0].flagCount, 32);
  EXPECT_EQ(plain[0].comment, "No Comment");

  // Loaded again onto the same sheet: the geometry comes back and cuts the tiles.
  ReplayResult loaded = runReplay("drop tiles.png\nframe 2\n" + click(320, 417) + "frame\n" + click(320, 81) +
                                      click(260, 437) + "frame 3\nstate\n",
                                  f.dir.path);
  ASSERT_EQ(loaded.exitCode, 0) << loaded.stderrText;
  ASSERT_EQ(loaded.states.size(), 1u);
  const auto& s = loaded.states[0];
  EXPECT_EQ(s["screen"], 4);
  EXPECT_EQ(describe(geometryOf(s)), describe({8, 4, 32, 32, 1, 1, 1, 1}));
  EXPECT_EQ(s["cellCount"], 32);
  EXPECT_EQ(s["cellSize"], nlohmann::json::array({32, 32}));
  EXPECT_EQ(s["registered"], nlohmann::json::array({0, 9}));
}

// A list written before the geometry: loaded as it stands, cut by its counts,
// and copied line for line by the next save; a setup of the counts alone is
// written as it always was.
TEST(GridSaved, AnOlderListLoadsAndStaysAsItWas) {
  Fixture f;
  std::string flags = "1";
  for (int i = 1; i < 8; ++i) flags += " 0";
  const std::string oldEntry = "<-><->\ntiles.png\n" + std::to_string(kSheetW) + "\n" + std::to_string(kSheetH) +
                               "\n4\n2\n" + sequenceLine({1}) + "\n" + flags + "\nold\n";
  writeFile(f.dir.file(kList), "<-><->\n1\n" + oldEntry);
  ReplayResult r = runReplay("drop tiles.png\nframe 2\n" + click(320, 417) + "frame\n" + click(320, 81) +
                                 click(260, 437) + "frame 3\nstate\n" + saveSetup("") + "state\n",
                             f.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(describe(geometryOf(r.states[0])), describe({4, 2, kSheetW / 4, kSheetH / 2, 0, 0, 0, 0}));
  EXPECT_EQ(r.states[0]["cellSize"], nlohmann::json::array({kSheetW / 4, kSheetH / 2}));
  ASSERT_EQ(r.states[1]["writeResult"], 1);
  const std::string newEntry = "<-><->\ntiles.png\n" + std::to_string(kSheetW) + "\n" + std::to_string(kSheetH) +
                               "\n4\n2\n" + sequenceLine({1}) + "\n" + flags + "\nNo Comment\n";
  EXPECT_EQ(readFile(f.dir.file(kList)), "<-><->\n2\n" + newEntry + oldEntry);
}

// --- exported -------------------------------------------------------------------------

std::string numbersFrom1(int count) {
  std::string order;
  for (int n = 1; n <= count; ++n) order += (n > 1 ? "," : "") + std::to_string(n);
  return order;
}

// The strip of every cell, row by row, against the sheet cut by hand.
TEST(GridExport, EveryGeometryCutsExactlyItsCells) {
  Fixture f;
  const Pixels sheet = tileset();
  const GridGeometry cases[] = {
      {8, 4, 33, 33, 0, 0, 0, 0},  // the counts alone, as they always cut
      {8, 4, 32, 32, 1, 1, 1, 1},  // the tileset
      {8, 4, 30, 30, 2, 3, 3, 3},  // ends short of the right and bottom edges
      {3, 2, 50, 40, 0, 0, 0, 0},  // a remainder of 115 x 53
      {2, 5, 7, 2, 100, 110, 5, 1},
  };
  for (const GridGeometry& g : cases) {
    std::vector<std::string> args = {"strip.png", "tiles.png", "--grid", std::to_string(g.cols) + "x" + std::to_string(g.rows),
                                     "--order", numbersFrom1(g.cols * g.rows)};
    if (g.offsetX || g.offsetY || g.gapX || g.gapY || g.cellWidth != kSheetW / g.cols) {
      args.insert(args.end(), {"--cell", std::to_string(g.cellWidth) + "x" + std::to_string(g.cellHeight), "--offset",
                               std::to_string(g.offsetX) + "," + std::to_string(g.offsetY), "--gap",
                               std::to_string(g.gapX) + "," + std::to_string(g.gapY)});
    }
    std::string err;
    ASSERT_EQ(runExport(args, f.dir.path, &err), 0) << describe(g) << ": " << err;
    const Pixels strip = readPngFile(f.dir.file("strip.png"));
    ASSERT_EQ(strip.width, g.cellWidth * g.cols * g.rows) << describe(g);
    for (int n = 0; n < g.cols * g.rows; ++n) {
      const int x = g.offsetX + n % g.cols * (g.cellWidth + g.gapX), y = g.offsetY + n / g.cols * (g.cellHeight + g.gapY);
      EXPECT_TRUE(samePixels(crop(sheet, x, y, g.cellWidth, g.cellHeight),
                             crop(strip, n * g.cellWidth, 0, g.cellWidth, g.cellHeight)))
          << describe(g) << " cell " << n + 1;
    }
  }
}

// Without --cell the size is the largest the counts fit after offset and gaps.
TEST(GridExport, OffsetAndGapAloneFitTheCellSize) {
  Fixture f;
  ASSERT_EQ(runExport({"a.png", "tiles.png", "--grid", "8x4", "--offset", "1,1", "--gap", "1,1", "--order", "1"},
                      f.dir.path),
            0);
  const Pixels strip = readPngFile(f.dir.file("a.png"));
  EXPECT_EQ(strip.width, 32);
  EXPECT_EQ(strip.height, 32);
  EXPECT_TRUE(samePixels(crop(tileset(), 1, 1, 32, 32), strip));
}

// --order all: every tile but the two transparent ones, row by row, into
// numbered frames; the atlas names the same rectangles.
TEST(GridExport, OrderAllTakesEveryCellThatShowsSomething) {
  Fixture f;
  const std::vector<std::string> grid = {"--grid", "8x4", "--cell", "32x32", "--offset", "1,1", "--gap", "1,1",
                                         "--order", "all"};
  std::vector<std::string> args = {"frames/", "tiles.png"};
  args.insert(args.end(), grid.begin(), grid.end());
  std::string err;
  ASSERT_EQ(runExport(args, f.dir.path, &err), 0) << err;
  const Pixels sheet = tileset();
  for (int n = 0; n < 32; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/frame_%03d.png", n + 1);
    const bool exists = std::filesystem::exists(f.dir.file(name));
    EXPECT_EQ(exists, n < 30) << name;
    if (exists) {
      EXPECT_TRUE(samePixels(crop(sheet, 1 + n % 8 * 33, 1 + n / 8 * 33, 32, 32), readPngFile(f.dir.file(name))))
          << name;
    }
  }

  args[0] = "tiles.json";
  ASSERT_EQ(runExport(args, f.dir.path, &err), 0) << err;
  const nlohmann::json atlas = nlohmann::json::parse(readFile(f.dir.file("tiles.json")));
  ASSERT_EQ(atlas["frames"].size(), 30u);
  EXPECT_EQ(atlas["frames"]["0"]["frame"], (nlohmann::json{{"x", 1}, {"y", 1}, {"w", 32}, {"h", 32}}));
  EXPECT_EQ(atlas["frames"]["9"]["frame"], (nlohmann::json{{"x", 34}, {"y", 34}, {"w", 32}, {"h", 32}}));
}

// A saved setup with a geometry cuts its tiles in every output kind.
TEST(GridExport, SavedGeometryReachesEveryOutput) {
  Fixture f;
  std::string flags = "1";
  for (int i = 1; i < 32; ++i) flags += i == 9 ? " 1" : " 0";
  writeFile(f.dir.file(kList), "<-><->\n1\n<-><->\ntiles.png\n" + std::to_string(kSheetW) + "\n" +
                                   std::to_string(kSheetH) + "\n8\n4 cell 32 32 offset 1 1 gap 1 1\n" +
                                   sequenceLine({10, 1}) + "\n" + flags + "\nNo Comment\n");
  const Pixels sheet = tileset();
  std::string err;
  ASSERT_EQ(runExport({"strip.png", "tiles.png", "--setup", "1"}, f.dir.path, &err), 0) << err;
  const Pixels strip = readPngFile(f.dir.file("strip.png"));
  ASSERT_EQ(strip.width, 64);
  EXPECT_TRUE(samePixels(crop(sheet, 1 + 33, 34, 32, 32), crop(strip, 0, 0, 32, 32)));
  EXPECT_TRUE(samePixels(crop(sheet, 1, 1, 32, 32), crop(strip, 32, 0, 32, 32)));
  ASSERT_EQ(runExport({"all.json", "tiles.png", "--all-setups"}, f.dir.path, &err), 0) << err;
  const nlohmann::json atlas = nlohmann::json::parse(readFile(f.dir.file("all.json")));
  EXPECT_EQ(atlas["frames"]["0"]["frame"], (nlohmann::json{{"x", 34}, {"y", 34}, {"w", 32}, {"h", 32}}));
  EXPECT_EQ(atlas["frames"]["1"]["frame"], (nlohmann::json{{"x", 1}, {"y", 1}, {"w", 32}, {"h", 32}}));
}

// One line turns the sheet into an animation of its tiles.
TEST(GridExport, GuessAndOrderAllInOneLine) {
  Fixture f;
  std::string err;
  ASSERT_EQ(runExport({"strip.png", "tiles.png", "--guess", "--order", "all"}, f.dir.path, &err), 0) << err;
  const Pixels strip = readPngFile(f.dir.file("strip.png"));
  ASSERT_EQ(strip.width, 30 * 32);
  ASSERT_EQ(strip.height, 32);
  const Pixels sheet = tileset();
  for (int n = 0; n < 30; ++n) {
    EXPECT_TRUE(samePixels(crop(sheet, 1 + n % 8 * 33, 1 + n / 8 * 33, 32, 32), crop(strip, n * 32, 0, 32, 32)))
        << "tile " << n + 1;
  }
}

TEST(GridExport, GuessWithoutAGridWritesNothing) {
  TempDir dir;
  writePng(dir.file("flat.png"), solidPixels(100, 50, 0xFF10C020));
  std::string err;
  EXPECT_EQ(runExport({"out.gif", "flat.png", "--guess", "--order", "1"}, dir.path, &err), 1);
  EXPECT_NE(err.find("--guess"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.gif")));
  EXPECT_EQ(runExport({"out.gif", "flat.png", "--guess", "--grid", "2x1", "--order", "1"}, dir.path, &err), 2);
  EXPECT_NE(err.find("--guess takes the place"), std::string::npos) << err;
}

TEST(GridExport, BadGeometryWritesNothing) {
  struct Case {
    std::vector<std::string> grid;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--grid", "8x4", "--cell", "33x32", "--offset", "1,1", "--gap", "1,1"}, 1, "reach past"},
      {{"--grid", "8x4", "--cell", "1x32"}, 1, "2x2"},
      {{"--grid", "8x4", "--offset", "300,0"}, 1, "2x2"},
      {{"--grid", "8x4", "--offset", "-1,0"}, 1, "--offset"},
      {{"--grid", "8x4", "--gap", "1"}, 1, "--gap"},
      {{"--grid", "8x4", "--cell", "32"}, 1, "--cell"},
      {{"--cell", "32x32"}, 2, "--grid"},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::vector<std::string> args = {"out.gif", "tiles.png"};
    args.insert(args.end(), c.grid.begin(), c.grid.end());
    args.insert(args.end(), {"--order", "1"});
    std::string err;
    EXPECT_EQ(runExport(args, f.dir.path, &err), c.exitCode) << c.message << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("out.gif"))) << c.message;
  }
}

}  // namespace
