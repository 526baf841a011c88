// The rules of a grid geometry: the cells' rectangles, which geometries cut
// whole cells, and counts and cell size kept in step.
#include <gtest/gtest.h>

#include <string>

#include "model/grid_rules.h"
#include "support/grid_text.h"

namespace {

GridGeometry grid(int cols, int rows, int w, int h, int ox = 0, int oy = 0, int gx = 0, int gy = 0) {
  return {cols, rows, w, h, ox, oy, gx, gy};
}

TEST(GridRules, CellRectanglesStepByCellAndGapFromTheOffset) {
  // A tileset of 32 x 32 tiles with a 1-pixel margin and 1-pixel gaps.
  const GridGeometry tiles = grid(8, 6, 32, 32, 1, 1, 1, 1);
  const CellRect first = cellRect(tiles, 0);
  EXPECT_EQ(first.x, 1);
  EXPECT_EQ(first.y, 1);
  // The last cell, 8 across and 6 down.
  const CellRect last = cellRect(tiles, 47);
  EXPECT_EQ(last.x, 1 + 7 * 33);
  EXPECT_EQ(last.y, 1 + 5 * 33);
  EXPECT_EQ(last.width, 32);
  EXPECT_EQ(last.height, 32);
}

TEST(GridRules, TheDefaultIsTheCountsDividingTheSheet) {
  const GridGeometry plain = defaultGeometry(3, 4, 100, 50);
  EXPECT_EQ(plain, grid(3, 4, 33, 12));
  EXPECT_TRUE(isDefaultGeometry(plain, 100, 50));
  EXPECT_FALSE(isDefaultGeometry(grid(3, 4, 32, 12), 100, 50));
  EXPECT_FALSE(isDefaultGeometry(grid(3, 4, 33, 12, 1), 100, 50));
  EXPECT_FALSE(isDefaultGeometry(grid(3, 4, 33, 12, 0, 0, 0, 1), 100, 50));
}

TEST(GridRules, WholeCellsOfAtLeastTwoByTwo) {
  struct Case {
    GridGeometry g;
    CutProblem problem;
  };
  const CutProblem whole = CutProblem::None, under = CutProblem::UnderTwoPixels, past = CutProblem::PastTheSheet,
                   counts = CutProblem::CountsOutOfRange;
  const Case cases[] = {
      {grid(50, 1, 2, 50), whole},                 // cells 2 px wide, as the counts allow today
      {grid(100, 1, 1, 50), under},                // under 2 px
      {grid(1, 25, 100, 2), whole},
      {grid(1, 1, 100, 50), whole},                // the whole sheet
      {grid(1, 1, 101, 50), past},                 // past the right edge
      {grid(3, 1, 32, 50, 1, 0, 1, 0), whole},     // 1 + 3 x 32 + 2 = 99
      {grid(3, 1, 32, 50, 2, 0, 1, 0), whole},     // ends at 100
      {grid(3, 1, 32, 50, 3, 0, 1, 0), past},      // ends at 101
      {grid(3, 1, 32, 50, 0, 0, 3, 0), past},      // 96 + 6 = 102
      {grid(0, 1, 10, 50), counts},                // no column
      {grid(1000, 1, 2, 50), counts},              // more than the program cuts
      {grid(1, 1, 10, 10, -1, 0), past},           // a negative offset
      {grid(2, 1, 10, 10, 0, 0, -1, 0), past},     // a negative gap
      {grid(999, 999, 99999, 99999), past},        // far past, without overflow
  };
  for (const Case& c : cases) EXPECT_EQ(cutProblem(c.g, 100, 50), c.problem) << describe(c.g);
}

// Counts lead: the largest cell the counts fit; size leads: the whole cells
// that fit, 1 to 999; as given: nothing moves.
TEST(GridRules, CountsAndSizeKeptInStep) {
  struct Case {
    GridGeometry in;
    GridLead lead;
    GridGeometry out;
  };
  const Case cases[] = {
      {grid(3, 4, 0, 0), CountsLead, grid(3, 4, 33, 12)},                   // today's cut
      {grid(3, 1, 0, 0, 1, 0, 1, 0), CountsLead, grid(3, 1, 32, 50, 1, 0, 1, 0)},  // (100 - 1 - 2) / 3
      {grid(0, 1, 7, 7), CountsLead, grid(0, 1, 0, 50)},                    // a count being typed
      {grid(5, 1, 0, 0, 98, 0), CountsLead, grid(5, 1, 0, 50, 98, 0)},      // nothing fits
      {grid(1, 1, 32, 10, 1, 0, 1, 0), SizeLead, grid(3, 5, 32, 10, 1, 0, 1, 0)},  // (100 - 1 + 1) / 33
      {grid(1, 1, 151, 50), SizeLead, grid(1, 1, 151, 50)},                 // larger than the sheet: 1
      {grid(7, 7, 0, 0), SizeLead, grid(0, 0, 0, 0)},                       // a size being typed
      {grid(1, 1, 0, 0, 0, 0, 1, 1), SizeLead, grid(101, 51, 0, 0, 0, 0, 1, 1)},
      {grid(4, 4, 32, 32, 1, 1, 1, 1), GridAsGiven, grid(4, 4, 32, 32, 1, 1, 1, 1)},
  };
  for (const Case& c : cases) {
    const GridGeometry got = keptInStep(c.in, c.lead, 100, 50);
    EXPECT_EQ(got, c.out) << describe(c.in);
  }
  // At most 999 across.
  EXPECT_EQ(keptInStep(grid(1, 1, 2, 2), SizeLead, 5000, 10).cols, 999);
}

TEST(GridRules, TheLeadIsWhatWasEditedLast) {
  const GridGeometry base = grid(4, 2, 25, 25);
  struct Case {
    GridGeometry after;
    GridLead lead;
    GridLead expected;
  };
  const Case cases[] = {
      {grid(5, 2, 25, 25), SizeLead, CountsLead},
      {grid(4, 3, 25, 25), GridAsGiven, CountsLead},
      {grid(4, 2, 20, 25), CountsLead, SizeLead},
      {grid(4, 2, 25, 20), GridAsGiven, SizeLead},
      {grid(4, 2, 25, 25, 1), CountsLead, CountsLead},  // offset and gap keep the lead
      {grid(4, 2, 25, 25, 0, 0, 1), SizeLead, SizeLead},
      {grid(4, 2, 25, 25, 0, 1), GridAsGiven, SizeLead},
      {grid(4, 2, 25, 25), GridAsGiven, GridAsGiven},
  };
  for (const Case& c : cases) EXPECT_EQ(leadAfterEdit(base, c.after, c.lead), c.expected) << describe(c.after);
}

}  // namespace
