// A replacement of the sheet that runs out of memory: the old sheet, its cells
// and the pixels a colour pick reads all stay as they were. The failure is made
// by a preloaded allocator that refuses the new cell array.
#include <gtest/gtest.h>

#include <string>

#include "model/app_state.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

constexpr std::uint32_t kOldColours[] = {0xC80000, 0x00C800, 0x0000C8};
constexpr std::uint32_t kNewColours[] = {0x102030, 0x405060, 0x708090};

// 60 x 20, three 20 x 20 cells in the given colours.
Pixels threeCells(const std::uint32_t (&colours)[3]) {
  Pixels p = solidPixels(60, 20, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) p.argb[static_cast<size_t>(y) * 60 + x] = 0xFF000000 | colours[x / 20];
  return p;
}

nlohmann::json colourJson(std::uint32_t rgb) { return {rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF}; }

TEST(ReplaceMemory, FailedReplacementKeepsThePixelsAColourPickReads) {
  TempDir dir;
  writePng(dir.file("old.png"), threeCells(kOldColours));
  writePng(dir.file("new.png"), threeCells(kNewColours));
  // The sheet's record is made once for the first drop; the replacement's fails.
  const std::string script = toPlayback("old.png", 60, 20, 3, 1, {2, 3}) + click(160, 437) + "drop new.png\nframe\n" +
                             "state\ntap enter\nstate\n" + click(320, 405) + "frame\nstate\n" + click(60, 32) +
                             // The sheet is shown at (290, 230): a press on cell 2.
                             "move 315 240\npress left\nframe\nstate\nrelease left\nframe\n";
  FailingCalloc failing(1, sizeof(ImageEntry), 1);
  ReplayResult r = runReplay(script, dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u);
  EXPECT_EQ(r.states[0]["errorState"], 2) << "the banner asks to try again";
  EXPECT_EQ(r.states[1]["errorState"], 0);
  EXPECT_EQ(r.states[1]["screen"], 5);
  const nlohmann::json& back = r.states[2];
  EXPECT_EQ(back["screen"], 4);
  EXPECT_EQ(back["sheet"]["name"], "old.png");
  EXPECT_EQ(back["registered"], nlohmann::json({1, 2}));
  EXPECT_EQ(back["cellCount"], 3);
  const nlohmann::json& picked = r.states[3];
  EXPECT_EQ(picked["screen"], 5);
  EXPECT_EQ(picked["transColor"], colourJson(kOldColours[1])) << "the pick reads the pixels shown, not the refused file's";
}

}  // namespace
