// A saved entry's grid geometry after the down count on its rows line: the
// words as written and read, and entries with good and bad tails through the
// list file's readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "playback/grid_tail.h"
#include "playback/setup_list.h"
#include "sheet/cells.h"
#include "support/grid_text.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(GridTail, WrittenAsThreeWordsWithTheirNumbers) {
  const GridGeometry grid{8, 4, 32, 30, 1, 2, 3, 4};
  EXPECT_EQ(gridTailText(grid), "cell 32 30 offset 1 2 gap 3 4");
  GridGeometry read{8, 4};  // the counts come from the words before the tail
  ASSERT_TRUE(readGridTail(gridTailText(grid), read));
  EXPECT_EQ(read, grid);
}

TEST(GridTail, OnlyTheWholeFormReads) {
  struct Case {
    const char* tail;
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
  };
  for (const Case& c : cases) {
    GridGeometry read{2, 2, 5, 5, 0, 0, 0, 0};
    EXPECT_EQ(readGridTail(c.tail, read), c.reads) << c.tail;
    if (!c.reads) {
      EXPECT_EQ(read.cellWidth, 5) << c.tail << ": left untouched";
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

class GridTailEntries : public ::testing::Test {
 protected:
  GridTailEntries() { app = AppState{}; }
  ~GridTailEntries() override {
    std::free(app.loadedCellFlags);
    app = AppState{};
  }
  TempDir dir;
  WorkingDirectory cwd{dir.path};
};

// Two 32 x 32 cells with a 1-pixel margin and gap fill 67 x 34 exactly.
TEST_F(GridTailEntries, ATailIsLoadedWithTheCounts) {
  writeFile(kSetupListFileName, listWithRowsLine("1 cell 32 32 offset 1 1 gap 1 1"));
  ASSERT_EQ(readSetupList(), 0);
  EXPECT_STREQ(app.savedSets[0].rowsText, "1");
  ASSERT_EQ(readChosenDetails(1), 0);
  ASSERT_EQ(readChosenSetup(1), 0);
  EXPECT_EQ(currentGrid(), (GridGeometry{2, 1, 32, 32, 1, 1, 1, 1}));
}

TEST_F(GridTailEntries, WithoutATailTheCountsCutAsBefore) {
  for (const char* rowsLine : {"1", "1  ", " 1"}) {
    writeFile(kSetupListFileName, listWithRowsLine(rowsLine));
    ASSERT_EQ(readSetupList(), 0) << rowsLine;
    ASSERT_EQ(readChosenDetails(1), 0) << rowsLine;
    ASSERT_EQ(readChosenSetup(1), 0) << rowsLine;
    EXPECT_EQ(app.cellWidth, 33) << rowsLine;
    EXPECT_EQ(app.cellHeight, 34) << rowsLine;
    EXPECT_EQ(app.offsetX + app.offsetY + app.gapX + app.gapY, 0) << rowsLine;
  }
}

// A bad tail leaves the list readable (its row shows) and the entry refused
// when it is chosen, as any damaged entry; nothing is applied.
TEST_F(GridTailEntries, BadTailsRefuseTheEntry) {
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

}  // namespace
