/*
 * Feeds a saved entry to SavedEntryReader one line at a time, as nine strings without their line
 * ends, and checks what it keeps, where it refuses and what appendSavedEntry writes back.
 * entryLines and orderLine build the lines, and refusedLine feeds them and reports the index of
 * the first one refused. Under EntryCheck::Whole the numbers are checked against each other across
 * lines, while EntryCheck::Listed lets arbitrary order and flags lines pass. The cut of names and
 * comments is tested by itself through keptTextLength.
 */
#include "list/saved_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order line: the cells, zeros, and the flag slot.
std::string orderLine(const std::vector<int>& cells, int flagSlot = 0) {
  std::string line;
  // The flag goes into the last slot only when the cells leave it free: cells {1, 2} with flag 1
  // give "1 2 0 ... 0 1", kSequenceSlots numbers in all.
  for (int slot = 0; slot < kSequenceSlots; ++slot) {
    const int value = slot < static_cast<int>(cells.size()) ? cells[slot] : slot == kSequenceSlots - 1 ? flagSlot : 0;
    line += (slot > 0 ? " " : "") + std::to_string(value);
  }
  return line;
}

std::vector<std::string> entryLines(const std::string& rows, const std::string& order, const std::string& flags,
                                    const std::string& width = "64") {
  // The positions matter, as the refused indexes below count from this header at 0: width 2,
  // height 3, split across 4, split down with its tail 5, order 6, flags 7, comment 8.
  return {"<-><->", "walk.png", width, "32", "2", rows, order, flags, "No Comment"};
}

// Takes lines until the reader refuses one; the index of the refused line, or
// -1 when every line was taken.
int refusedLine(SavedEntryReader& reader, const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // Feeding stops at the first refusal, so the reader gets no line after one it has turned down,
    // and each refusal must carry a reason.
    const Status taken = reader.take(lines[i]);
    if (!taken.ok()) {
      EXPECT_FALSE(taken.reason().empty());
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(SavedEntry, AnEntryReadIsWrittenBackAsItStood) {
  // The saved grids fit the 64 x 32 sheet: two cells of 30 after an offset of 2 end at 62, and 31
  // + 2 + 31 fills 64 exactly.
  const std::vector<std::vector<std::string>> entries = {
      entryLines("1", orderLine({1, 2}), "1 0"),
      entryLines("1", orderLine({2, 2, 1}, 1), "0 1"),
      entryLines("1 cell 30 30 offset 2 2 gap 0 0", orderLine({1, 2}), "1 1"),
      entryLines("1 hold 1 3 pingpong", orderLine({1, 2}), "0 0"),
      entryLines("1 cell 31 32 offset 0 0 gap 2 0 hold 9 1 pingpong", orderLine({2, 1}), "1 1"),
  };
  for (const auto& lines : entries) {
    // The second argument makes the reader keep the flags, without which the entry could not be
    // written back with its flags line.
    SavedEntryReader reader(EntryCheck::Whole, true);
    ASSERT_EQ(refusedLine(reader, lines), -1) << lines[5];
    ASSERT_TRUE(reader.complete());
    std::string written;
    appendSavedEntry(reader.entry(), written);
    EXPECT_EQ(written, joinedLines(lines)) << lines[5];
  }
}

TEST(SavedEntry, AnEntryReadHoldsItsAnimation) {
  SavedEntryReader reader(EntryCheck::Whole, true);
  ASSERT_EQ(refusedLine(reader, entryLines("1 cell 30 30 offset 2 2 gap 0 0 hold 1 3 pingpong",
                                           orderLine({2, 1}, 1), "0 1")),
            -1);
  const SavedEntry& entry = reader.entry();
  EXPECT_EQ(entry.name, "walk.png");
  EXPECT_EQ(entry.comment, "No Comment");
  EXPECT_EQ(entry.sheetWidth, 64);
  EXPECT_EQ(entry.sheetHeight, 32);
  EXPECT_EQ(entry.animation.grid, (GridGeometry{2, 1, 30, 30, 2, 2, 0, 0}));
  EXPECT_TRUE(entry.gridSaved);
  EXPECT_EQ(entry.animation.length, 2);
  EXPECT_EQ(std::vector<int>(entry.animation.cells, entry.animation.cells + 2), std::vector<int>({2, 1}));
  // The third hold lies past the two entries of the order and still reads 1, the value of an entry
  // held once.
  EXPECT_EQ(std::vector<int>(entry.animation.holds.begin(), entry.animation.holds.begin() + 3),
            std::vector<int>({1, 3, 1}));
  EXPECT_TRUE(entry.animation.pingPong);
  EXPECT_EQ(entry.playbackEntered, 1);
  EXPECT_EQ(std::vector<int>(entry.registered.get(), entry.registered.get() + entry.registeredCount),
            std::vector<int>({0, 1}));
}

TEST(SavedEntry, WithoutSavedGeometryTheGridIsTheCountsOwn) {
  SavedEntryReader reader(EntryCheck::Whole);
  // A width of 65 split in two gives cells of 32, and the odd pixel on the right belongs to no
  // cell.
  ASSERT_EQ(refusedLine(reader, entryLines("1", orderLine({1}), "0 0", "65")), -1);
  EXPECT_EQ(reader.entry().animation.grid, (GridGeometry{2, 1, 32, 32, 0, 0, 0, 0}));
  EXPECT_FALSE(reader.entry().gridSaved);
}

TEST(SavedEntry, ADamagedEntryIsRefusedAtItsFirstBadLine) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int refused;
  };
  const std::string order = orderLine({1, 2});
  const Case cases[] = {
      {"no header", {"<->", "walk.png", "64", "32", "2", "1", order, "0 0", "c"}, 0},
      {"a width of 0", entryLines("1", order, "0 0", "0"), 2},
      {"a width of six digits", entryLines("1", order, "0 0", "064000"), 2},
      {"a signed width", entryLines("1", order, "0 0", "+64"), 2},
      {"a split down of 1000", entryLines("1000", order, "0 0"), 5},
      {"a word after the split down", entryLines("1 bogus", order, "0 0"), 5},
      {"a grid past the sheet", entryLines("1 cell 33 32 offset 0 0 gap 0 0", order, "0 0"), 5},
      {"an order of 109 numbers", entryLines("1", order.substr(0, order.size() - 2), "0 0"), 6},
      {"an order naming a cell outside the split", entryLines("1", orderLine({1, 3}), "0 0"), 6},
      {"an empty order", entryLines("1", orderLine({}), "0 0"), 6},
      {"an order going on after its end", entryLines("1", orderLine({1, 0, 2}), "0 0"), 6},
      {"a flag slot of 2", entryLines("1", orderLine({1}, 2), "0 0"), 6},
      {"holds for fewer entries than the order", entryLines("1 hold 2", order, "0 0"), 6},
      {"one flag for two cells", entryLines("1", order, "0"), 7},
      {"a flag of 2", entryLines("1", order, "0 2"), 7},
      {"a flag of 10", entryLines("1", order, "0 10"), 7},
  };
  for (const Case& c : cases) {
    // Flags are checked whether or not they are kept, so both readers must refuse at the same
    // line.
    for (const bool keepFlags : {false, true}) {
      SavedEntryReader reader(EntryCheck::Whole, keepFlags);
      EXPECT_EQ(refusedLine(reader, c.lines), c.refused) << c.what;
      EXPECT_FALSE(reader.complete()) << c.what;
    }
  }
}

TEST(SavedEntry, ListedEntriesKeepTheirNumbersAsWrittenAndPassTheRest) {
  SavedEntryReader reader(EntryCheck::Listed);
  // Leading zeros stay in the listed texts, but the rows text is only the first word of its line:
  // " 1 bogus" is listed as "1".
  ASSERT_EQ(refusedLine(reader, {"<-><->", "walk.png", "064", "32", "002", " 1 bogus", "any", "thing", "c"}), -1);
  const SavedSet& listed = reader.listed();
  EXPECT_STREQ(listed.sizeXText, "064");
  EXPECT_STREQ(listed.colsText, "002");
  EXPECT_STREQ(listed.rowsText, "1");
  EXPECT_STREQ(listed.comment, "c");
}

TEST(SavedEntry, NamesAndCommentsKeepAtMost99BytesAndWholeCharacters) {
  const std::string longName(120, 'a');
  EXPECT_EQ(keptTextLength(longName), 99u);
  // A double-byte character that would end at byte 100 is left out whole.
  const std::string split = std::string(98, 'a') + "\x82\xa0";
  EXPECT_EQ(keptTextLength(split), 98u);
  // The kept text also ends at a carriage return, so what follows it on the line is dropped.
  EXPECT_EQ(keptTextLength(std::string("ab\rc")), 2u);
}

}  // namespace
