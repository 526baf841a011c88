// The allocation failure banner while a saved setup is applied: frames are not
// shown during a load, so a banner raised on the way ends the load and shows.
// The cell array's allocation is refused, so cutting the sheet into the
// setup's 7 × 3 cells cannot get memory.
#include <gtest/gtest.h>

#include <string>

#include "model/app_state.h"
#include "support/live_replay.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

int whitePixels(const Pixels& p, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += p.rgb(x, y) == 0xFFFFFF;
  return n;
}

TEST(LoadBanner, BannerRaisedWhileASetupIsAppliedEndsTheLoadAndShows) {
  TempDir dir;
  // A 999 × 999 sheet and a saved setup splitting it into 7 × 3 cells.
  writePng(dir.file("dots.png"), solidPixels(999, 999, 0xFF3060A0));
  std::string flags = "1";
  for (int i = 1; i < 7 * 3; ++i) flags += " 0";
  std::string sequence = "1";
  for (int i = 1; i < 110; ++i) sequence += " 0";
  writeFile(dir.file("Kavrin~animation_mode~.txt"),
            "<-><->\n1\n<-><->\ndots.png\n999\n999\n7\n3\n" + sequence + "\n" + flags + "\nmany\n");

  FailingCalloc failing(7 * 3, sizeof(CellEntry), 0);
  LiveReplay replay(dir.path, dir.file("stderr.txt"));
  ASSERT_GT(replay.pid, 0);
  // Drop, "保存されているセル情報をロードする", the first row: its confirmation page.
  const nlohmann::json confirmation = replay.run("drop dots.png\nframe 2\n" + click(320, 417) + "frame\n" +
                                                 click(320, 81) + "frame\n");
  ASSERT_EQ(confirmation["screen"], 7);
  ASSERT_EQ(confirmation["subState"], 3);

  // "はい", then the frame that cuts the sheet and the one after it.
  const nlohmann::json raised = replay.run(click(260, 437) + "frame 2\nshot banner.png\n");
  EXPECT_EQ(raised["errorState"], 2);
  EXPECT_EQ(raised["setupLoadState"], 0);
  EXPECT_EQ(raised["screen"], 2);
  const Pixels banner = readPngFile(dir.file("banner.png"));
  EXPECT_GT(whitePixels(banner, 100, 200, 400, 232), 900) << "the banner's three lines";
  EXPECT_EQ(whitePixels(banner, 0, 0, 640, 180), 0) << "nothing but the banner";

  // Enter dismisses it; SplitScreen shows with the loaded split for another try.
  const nlohmann::json dismissed = replay.run("tap enter\nframe\nshot after.png\n");
  EXPECT_EQ(dismissed["errorState"], 0);
  EXPECT_EQ(dismissed["screen"], 2);
  EXPECT_EQ(dismissed["cols"], 7);
  EXPECT_EQ(dismissed["rows"], 3);
  EXPECT_LT(whitePixels(readPngFile(dir.file("after.png")), 100, 200, 400, 232), 900) << "the banner gone";

  EXPECT_EQ(replay.finish(), 0);
  const std::string errors = readFile(dir.file("stderr.txt"));
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
    EXPECT_EQ(errors.find(report), std::string::npos) << errors;
  }
}

}  // namespace
