// The steps every export writes, as a table: one run through the order, each
// step's entry, cell, rectangle on the sheet and ticks, with holds and
// ping-pong, on a grid with an offset and gaps.
#include <gtest/gtest.h>

#include <vector>

#include "export/played_steps.h"

namespace {

struct Step {
  int entry, cell, x, y, ticks;
  bool operator==(const Step&) const = default;
};

struct Case {
  const char* what;
  std::vector<int> cells;  // from 1
  std::vector<int> holds;
  int framesPerCell;
  bool pingPong;
  std::vector<Step> steps;
};

std::vector<Step> walked(const Case& c) {
  Animation animation;
  animation.grid = GridGeometry{3, 2, 10, 8, 1, 2, 3, 4};
  animation.length = static_cast<int>(c.cells.size());
  for (int i = 0; i < animation.length; ++i) {
    animation.cells[i] = c.cells[i];
    animation.holds[i] = c.holds[i];
  }
  animation.framesPerCell = c.framesPerCell;
  animation.pingPong = c.pingPong;
  std::vector<Step> steps;
  forEachPlayedStep(animation, [&](const PlayedStep& step) {
    EXPECT_EQ(step.rect.width, 10);
    EXPECT_EQ(step.rect.height, 8);
    EXPECT_EQ(step.hold * c.framesPerCell, step.ticks);
    steps.push_back(Step{step.entry, step.cell, step.rect.x, step.rect.y, step.ticks});
  });
  return steps;
}

TEST(PlayedSteps, EachStepOfOneRun) {
  const Case cases[] = {
      {"forward, held", {5, 1, 6}, {1, 3, 2}, 4, false, {{0, 4, 14, 14, 4}, {1, 0, 1, 2, 12}, {2, 5, 27, 14, 8}}},
      {"ping-pong: back without the ends",
       {5, 1, 6},
       {1, 3, 2},
       4,
       true,
       {{0, 4, 14, 14, 4}, {1, 0, 1, 2, 12}, {2, 5, 27, 14, 8}, {1, 0, 1, 2, 12}}},
      {"ping-pong of one entry plays it alone", {2}, {2}, 5, true, {{0, 1, 14, 2, 10}}},
      {"a cell twice", {3, 3}, {1, 1}, 30, false, {{0, 2, 27, 2, 30}, {1, 2, 27, 2, 30}}},
  };
  for (const Case& c : cases) EXPECT_EQ(walked(c), c.steps) << c.what;
}

}  // namespace
