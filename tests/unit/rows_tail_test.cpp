// What a saved entry's rows line carries after its down count (the grid
// geometry, the holds, ping-pong): the words as written and read, entries with
// good and bad tails through the list file's readers, and a list with them
// read by a reader that knows nothing of tails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "list/rows_tail.h"
#include "list/setup_list.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "support/grid_text.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

RowsTail tailOf(std::optional<GridGeometry> grid, std::vector<int> holds, bool pingPong) {
  RowsTail tail;
  tail.gridGiven = grid.has_value();
  if (grid) tail.grid = *grid;
  tail.holdCount = static_cast<int>(holds.size());
  std::copy(holds.begin(), holds.end(), tail.holds);
  tail.pingPong = pingPong;
  return tail;
}

TEST(RowsTail, WrittenAsItsPartsInOrder) {
  const GridGeometry grid{8, 4, 32, 30, 1, 2, 3, 4};
  struct Case {
    RowsTail tail;
    const char* text;
  };
  const Case cases[] = {
      {tailOf(grid, {}, false), "cell 32 30 offset 1 2 gap 3 4"},
      {tailOf(std::nullopt, {1, 1, 2, 1}, false), "hold 1 1 2 1"},
      {tailOf(std::nullopt, {}, true), "pingpong"},
      {tailOf(grid, {9, 1}, true), "cell 32 30 offset 1 2 gap 3 4 hold 9 1 pingpong"},
      {tailOf(std::nullopt, {}, false), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rowsTailText(c.tail), c.text);
    if (*c.text == '\0') continue;
    RowsTail read;
    read.grid = GridGeometry{8, 4, 0, 0, 0, 0, 0, 0};  // the counts come from the words before the tail
    ASSERT_TRUE(readRowsTail(c.text, read)) << c.text;
    EXPECT_EQ(read.gridGiven, c.tail.gridGiven) << c.text;
    if (c.tail.gridGiven) {
      EXPECT_EQ(read.grid, grid) << c.text;
    }
    EXPECT_EQ(std::vector<int>(read.holds, read.holds + read.holdCount),
              std::vector<int>(c.tail.holds, c.tail.holds + c.tail.holdCount))
        << c.text;
    EXPECT_EQ(read.pingPong, c.tail.pingPong) << c.text;
  }
}

TEST(RowsTail, OnlyTheWholeFormReads) {
  std::string holds108 = "hold", holds109;
  for (int i = 0; i < kMaxSequenceEntries; ++i) holds108 += " 2";
  holds109 = holds108 + " 2";
  struct Case {
    std::string tail;
    bool reads;
  };
  const Case cases[] = {
      {"cell 32 32 offset 1 1 gap 1 1", true},
      {"cell  32\t32 offset 1 1 gap 1 1  ", true},  // blanks of any length
      {"cell 99999 7 offset 0 0 gap 0 0", true},
      {"cell 32 32", false},
      {"cell 32 32 offset 1 1 gap 1", false},
      {"cell 32 32 offset 1 1 gap 1 1 more", false},
      {"offset 1 1 cell 32 32 gap 1 1", false},
      {"cell -1 32 offset 1 1 gap 1 1", false},
      {"cell +1 32 offset 1 1 gap 1 1", false},
      {"cell 100000 32 offset 1 1 gap 1 1", false},
      {"cell 3x 32 offset 1 1 gap 1 1", false},
      {"Cell 32 32 offset 1 1 gap 1 1", false},
      {"", false},
      {"hold 1 2 9", true},
      {"hold  2\t1 pingpong ", true},
      {"pingpong", true},
      {"cell 32 32 offset 1 1 gap 1 1 pingpong", true},
      {holds108, true},
      {holds109, false},  // more holds than an order has entries
      {"hold", false},
      {"hold pingpong", false},
      {"hold 0", false},
      {"hold 10", false},
      {"hold 2 x", false},
      {"hold -1", false},
      {"hold 2 pingpong pingpong", false},
      {"pingpong hold 2", false},
      {"hold 2 cell 32 32 offset 1 1 gap 1 1", false},
      {"Pingpong", false},
      {"hold 2 hold 2", false},
  };
  for (const Case& c : cases) {
    RowsTail read;
    read.grid = GridGeometry{2, 2, 5, 5, 0, 0, 0, 0};
    read.holds[0] = 7;
    EXPECT_EQ(readRowsTail(c.tail, read), c.reads) << c.tail;
    if (!c.reads) {
      EXPECT_EQ(read.grid.cellWidth, 5) << c.tail << ": left untouched";
      EXPECT_EQ(read.holds[0], 7) << c.tail << ": left untouched";
    }
  }
}

// The list readers in a folder of their own, the list written by hand.
struct WorkingDirectory {
  explicit WorkingDirectory(const fs::path& path) : previous(fs::current_path()) { fs::current_path(path); }
  ~WorkingDirectory() { fs::current_path(previous); }
  fs::path previous;
};

// One entry of a 67 x 34 sheet split 2 x 1, playing cell 2; its rows line as given.
std::string listWithRowsLine(const std::string& rowsLine) {
  std::string sequence = "2";
  for (int i = 1; i < kSequenceSlots; ++i) sequence += " 0";
  return "<-><->\n1\n<-><->\ntiles.png\n67\n34\n2\n" + rowsLine + "\n" + sequence + "\n0 1\nNo Comment\n";
}

class RowsTailEntries : public ::testing::Test {
 protected:
  RowsTailEntries() { app = AppState{}; }
  ~RowsTailEntries() override {
    std::free(app.loadedCellFlags);
    app = AppState{};
  }
  TempDir dir;
  WorkingDirectory cwd{dir.path};
};

// Two 32 x 32 cells with a 1-pixel margin and gap fill 67 x 34 exactly.
TEST_F(RowsTailEntries, ATailIsLoadedWithTheCounts) {
  writeFile(kSetupListFileName, listWithRowsLine("1 cell 32 32 offset 1 1 gap 1 1"));
  ASSERT_EQ(readSetupList(), 0);
  EXPECT_STREQ(app.savedSets[0].rowsText, "1");
  ASSERT_EQ(readChosenDetails(1), 0);
  ASSERT_EQ(readChosenSetup(1), 0);
  EXPECT_EQ(currentGrid(), (GridGeometry{2, 1, 32, 32, 1, 1, 1, 1}));
}

TEST_F(RowsTailEntries, WithoutATailTheCountsCutAsBefore) {
  for (const char* rowsLine : {"1", "1  ", " 1"}) {
    writeFile(kSetupListFileName, listWithRowsLine(rowsLine));
    ASSERT_EQ(readSetupList(), 0) << rowsLine;
    ASSERT_EQ(readChosenDetails(1), 0) << rowsLine;
    ASSERT_EQ(readChosenSetup(1), 0) << rowsLine;
    EXPECT_EQ(app.cellLayout, (CellLayout{33, 34, 0, 0, 0, 0})) << rowsLine;
  }
}

// A bad tail leaves the list readable (its row shows) and the entry refused
// when it is chosen, as any damaged entry; nothing is applied.
TEST_F(RowsTailEntries, BadTailsRefuseTheEntry) {
  const char* const tails[] = {
      "cell 32 32 offset 1 1",           // a word missing
      "cell 32 32 offset 1 1 gap 1 x",   // not a number
      "2",                               // a second count
      "cell 33 33 offset 1 1 gap 1 1",   // past the sheet: 1 + 66 + 1 = 68
      "cell 1 32 offset 0 0 gap 0 0",    // under 2 pixels
      "cell 32 32 offset 35 1 gap 1 1",  // no whole cell
  };
  for (const char* tail : tails) {
    writeFile(kSetupListFileName, listWithRowsLine(std::string("1 ") + tail));
    EXPECT_EQ(readSetupList(), 0) << tail;
    EXPECT_EQ(readChosenDetails(1), 1) << tail;
    app.cols = 5;
    EXPECT_EQ(readChosenSetup(1), 1) << tail;
    EXPECT_EQ(app.cols, 5) << tail;
  }
}

// One entry of a 67 x 34 sheet split 2 x 1 playing cells 1 2 1 2; its rows line as given.
std::string fourEntryList(const std::string& rowsLine) {
  std::string sequence = "1 2 1 2";
  for (int i = 4; i < kSequenceSlots; ++i) sequence += " 0";
  return "<-><->\n1\n<-><->\ntiles.png\n67\n34\n2\n" + rowsLine + "\n" + sequence + "\n1 1\nNo Comment\n";
}

TEST_F(RowsTailEntries, HoldsAndPingPongAreLoadedWithTheOrder) {
  struct Case {
    const char* rowsLine;
    std::vector<int> holds;
    int pingPong;
  };
  const Case cases[] = {
      {"1", {1, 1, 1, 1}, 0},
      {"1 hold 1 1 2 1", {1, 1, 2, 1}, 0},
      {"1 pingpong", {1, 1, 1, 1}, 1},
      {"1 cell 32 32 offset 1 1 gap 1 1 hold 9 1 1 3 pingpong", {9, 1, 1, 3}, 1},
  };
  for (const Case& c : cases) {
    app.holds.fill(5);
    app.pingPong = 1 - c.pingPong;
    writeFile(kSetupListFileName, fourEntryList(c.rowsLine));
    ASSERT_EQ(readSetupList(), 0) << c.rowsLine;
    ASSERT_EQ(readChosenDetails(1), 0) << c.rowsLine;
    ASSERT_EQ(readChosenSetup(1), 0) << c.rowsLine;
    EXPECT_EQ(std::vector<int>(app.holds.begin(), app.holds.begin() + app.sequenceCount), c.holds) << c.rowsLine;
    EXPECT_EQ(app.pingPong, c.pingPong) << c.rowsLine;
  }
}

TEST_F(RowsTailEntries, HoldsOfAnotherCountRefuseTheEntry) {
  for (const char* rowsLine : {"1 hold 1 1 2", "1 hold 1 1 2 1 1", "1 hold 1 1 0 1", "1 hold 1 1 2 1 pingpong x"}) {
    writeFile(kSetupListFileName, fourEntryList(rowsLine));
    EXPECT_EQ(readSetupList(), 0) << rowsLine << ": the list still shows its row";
    EXPECT_EQ(readChosenDetails(1), 1) << rowsLine;
    app.cols = 5;
    EXPECT_EQ(readChosenSetup(1), 1) << rowsLine;
    EXPECT_EQ(app.cols, 5) << rowsLine;
  }
}

// Reads the list as its first description has it, word for word, knowing
// nothing of tails: a line is read with fgets, numbers with fscanf's %d; entry
// k's details are its name line, four numbers and, three lines further on, its
// comment; its setup is 110 numbers after its first eight lines, the rest of
// that line dropped, and then cols x rows numbers.
struct PlainEntry {
  std::string name;
  int sizeX = 0, sizeY = 0, cols = 0, rows = 0;
  std::vector<int> sequence;
  std::vector<int> flags;
  std::string comment;
};

bool dropLines(std::FILE* file, int count) {
  char line[1 << 16];
  for (int i = 0; i < count; ++i) {
    if (!std::fgets(line, sizeof line, file)) return false;
  }
  return true;
}

std::string lineWithoutEnd(std::FILE* file) {
  char line[100] = {};
  if (!std::fgets(line, sizeof line, file)) return "<missing>";
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

PlainEntry readPlainly(const char* path, int k) {
  PlainEntry entry;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return entry;
  dropLines(file, (k - 1) * 9 + 3);
  entry.name = lineWithoutEnd(file);
  if (std::fscanf(file, "%d %d %d %d", &entry.sizeX, &entry.sizeY, &entry.cols, &entry.rows) != 4) entry.cols = 0;
  dropLines(file, 3);
  entry.comment = lineWithoutEnd(file);
  std::fclose(file);

  file = std::fopen(path, "r");
  if (!file) return entry;
  dropLines(file, (k - 1) * 9 + 8);
  for (int i = 0; i < kSequenceSlots; ++i) {
    int value = -1;
    if (std::fscanf(file, "%d", &value) != 1) break;
    entry.sequence.push_back(value);
  }
  char rest[10];
  std::fgets(rest, sizeof rest, file);
  for (int i = 0; i < entry.cols * entry.rows; ++i) {
    int value = -1;
    if (std::fscanf(file, "%d", &value) != 1) break;
    entry.flags.push_back(value);
  }
  std::fclose(file);
  return entry;
}

// A setup with holds and ping-pong is saved after an entry written before
// either existed: the plain reader reads both, the older one's bytes are
// copied as they were, and the saved entry loads with its holds.
TEST_F(RowsTailEntries, AListWithHoldsReadsPlainlyAndKeepsOlderEntriesByteForByte) {
  const std::string older = fourEntryList("1 cell 32 32 offset 1 1 gap 1 1");
  writeFile(kSetupListFileName, older);
  const std::string olderEntry = older.substr(std::string("<-><->\n1\n").size());

  app.sheet = static_cast<ImageEntry*>(std::calloc(1, sizeof(ImageEntry)));
  std::strcpy(app.sheet->name, "walk.png");
  app.sheet->sizeX = 64;
  app.sheet->sizeY = 32;
  useDefaultGrid(2, 1, 64, 32);
  const int order[] = {1, 2, 2, 1};
  std::copy(std::begin(order), std::end(order), app.sequence);
  app.sequenceCount = 4;
  app.holds[2] = 3;
  app.pingPong = 1;
  std::strcpy(app.commentText, "held");
  ASSERT_EQ(saveSetup(), 0);
  std::free(app.sheet);
  app.sheet = nullptr;

  // The list's lines end as the system's text files do (CR LF on Windows).
  std::string saved = readFile(kSetupListFileName);
  std::erase(saved, '\r');
  EXPECT_NE(saved.find("\n1 hold 1 1 3 1 pingpong\n"), std::string::npos) << saved.substr(0, 120);
  EXPECT_EQ(saved.substr(saved.size() - olderEntry.size()), olderEntry);

  const PlainEntry newest = readPlainly(kSetupListFileName, 1);
  EXPECT_EQ(newest.name, "walk.png");
  EXPECT_EQ(std::vector<int>({newest.sizeX, newest.sizeY, newest.cols, newest.rows}), std::vector<int>({64, 32, 2, 1}));
  ASSERT_EQ(newest.sequence.size(), static_cast<size_t>(kSequenceSlots));
  EXPECT_EQ(std::vector<int>(newest.sequence.begin(), newest.sequence.begin() + 5), std::vector<int>({1, 2, 2, 1, 0}));
  EXPECT_EQ(newest.comment, "held");
  const PlainEntry second = readPlainly(kSetupListFileName, 2);
  EXPECT_EQ(second.name, "tiles.png");
  EXPECT_EQ(second.rows, 1);
  EXPECT_EQ(second.flags, std::vector<int>({1, 1}));
  EXPECT_EQ(second.comment, "No Comment");

  app.holds = kHeldOnce;
  app.pingPong = 0;
  ASSERT_EQ(readSetupList(), 0);
  ASSERT_EQ(readChosenDetails(1), 0);
  ASSERT_EQ(readChosenSetup(1), 0);
  EXPECT_EQ(std::vector<int>(app.holds.begin(), app.holds.begin() + 4), std::vector<int>({1, 1, 3, 1}));
  EXPECT_EQ(app.pingPong, 1);
  ASSERT_EQ(readChosenDetails(2), 0);
  ASSERT_EQ(readChosenSetup(2), 0);
  EXPECT_EQ(std::vector<int>(app.holds.begin(), app.holds.begin() + 4), std::vector<int>({1, 1, 1, 1}));
  EXPECT_EQ(app.pingPong, 0);
}

}  // namespace
