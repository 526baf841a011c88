// The click tracker and spin arrows, frame by frame over two buttons:
// A = (0, 0)-(50, 20) with id 2, B = (100, 0)-(150, 20) with id 3.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "widgets/widgets.h"

namespace {

struct Frame {
  int mouseX;
  bool leftDown;
};

// Runs the frames, testing both buttons each frame as screens do; returns the
// frames (counted from 0) in which each fired.
std::pair<std::vector<int>, std::vector<int>> clicks(const std::vector<Frame>& frames) {
  WidgetFrame frame;
  int armed = 0;
  std::vector<int> firedA, firedB;
  for (size_t i = 0; i < frames.size(); ++i) {
    frame.pointerX = frames[i].mouseX;
    frame.pointerY = 10;
    int& counter = frame.buttonHeld[LeftSlot];
    counter = frames[i].leftDown ? counter + 1 : 0;
    if (trackClick(frame, Rect{0, 0, 50, 20}, 2, armed) == ClickFired) firedA.push_back(static_cast<int>(i));
    if (trackClick(frame, Rect{100, 0, 50, 20}, 3, armed) == ClickFired) firedB.push_back(static_cast<int>(i));
  }
  return {firedA, firedB};
}

TEST(Widgets, ClicksNeedPressAndReleaseOnTheSameButton) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::vector<int> firedA;
    std::vector<int> firedB;
  };
  const std::vector<Case> cases = {
      {"press and release inside", {{10, true}, {10, true}, {10, false}}, {2}, {}},
      {"out and back in", {{10, true}, {300, true}, {20, true}, {20, false}}, {3}, {}},
      {"released outside disarms", {{10, true}, {300, true}, {300, false}, {10, false}}, {}, {}},
      {"pressed outside, slid in", {{300, true}, {10, true}, {10, false}}, {}, {}},
      {"pressed on A, released on B", {{10, true}, {120, true}, {120, false}, {120, true}, {120, false}}, {}, {4}},
      {"held for seconds", std::vector<Frame>(200, {10, true}), {}, {}},
      {"edge x = 50 is outside", {{50, true}, {50, false}}, {}, {}},
  };
  for (const Case& c : cases) {
    auto [a, b] = clicks(c.frames);
    EXPECT_EQ(a, c.firedA) << c.name;
    EXPECT_EQ(b, c.firedB) << c.name;
  }
}

TEST(Widgets, PressQueryReportsDownRepeatAndHover) {
  WidgetFrame frame;
  frame.pointerX = 5;
  frame.pointerY = 5;
  const Rect area{0, 0, 10, 10};
  const int expected[][2] = {{0, PressHover}, {1, PressDown}, {2, PressNone}, {39, PressNone}, {40, PressRepeat}};
  for (const auto& [counter, result] : expected) {
    frame.buttonHeld[RightSlot] = counter;
    EXPECT_EQ(pressQuery(frame, area, RightSlot), result) << counter;
  }
  frame.pointerX = 10;
  EXPECT_EQ(pressQuery(frame, area, RightSlot), PressNone);
}

TEST(Widgets, SpinArrowsStepOnPressThenEveryFrameFromTheFortieth) {
  // Arrows at (0, 0)-(9, 20): the upper half is rows 0..9, the lower 10..19.
  struct Case {
    int mouseY;
    int start;
    int frames;
    int expected;
  };
  const Case cases[] = {
      {5, 10, 1, 11},    // the press
      {5, 10, 39, 11},   // nothing while the hold counts 2 to 39
      {5, 10, 45, 17},   // then one per frame: 40..45
      {5, 999, 1, 999},  // stops at 999
      {15, 1, 1, 0},     {15, 0, 1, 0},  // stops at 0
  };
  HeadlessProgram program;  // the arrows draw themselves
  for (const Case& c : cases) {
    WidgetFrame frame;
    frame.pointerX = 4;
    frame.pointerY = c.mouseY;
    int value = c.start;
    for (int f = 1; f <= c.frames; ++f) {
      frame.buttonHeld[LeftSlot] = f;
      spinArrows(frame, Rect{0, 0, 9, 20}, value);
    }
    EXPECT_EQ(value, c.expected) << "y " << c.mouseY << " from " << c.start << " over " << c.frames;
  }
}

}  // namespace
