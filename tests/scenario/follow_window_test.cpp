// The real window under Xvfb with a window manager while another program's
// window is active: following keeps the program running (the caret blinks, a
// changed file is shown); without following it pauses until it is active again.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/x_window.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// The window on SplitScreen with the across field active (its caret blinks once
// a second), then another window activated. The sheet (100 x 50) is shown in
// (270, 215)-(370, 265); the across field begins at x 82 on row 300.
struct BackgroundRun {
  XServer server;
  WindowManager manager{server};
  TempDir dir;
  std::vector<std::uint32_t> caretBands;  // a checksum of the field per screenshot

  std::string run(bool follow, bool& changedFileShown) {
    writePng(dir.file("sheet.png"), solidPixels(100, 50, 0xFF000000 | kRed));
    std::vector<std::string> args;
    if (follow) args.push_back("--follow");
    args.push_back("sheet.png");
    WindowedProgram program(server, dir, args);
    if (program.window.empty()) return "no window appeared";
    program.moveTo(600, 470);
    // Twice the usual wait: a loaded machine starts a sanitizer build slowly.
    Screenshot shot = program.waitForPixel(dir, 320, 240, kRed);
    if (shot.width == 0 || shot.at(program.left + 320, program.top + 240) != kRed) {
      shot = program.waitForPixel(dir, 320, 240, kRed);
    }
    if (shot.width == 0 || shot.at(program.left + 320, program.top + 240) != kRed) return "the sheet is not shown";
    program.moveTo(260, 385);  // "はい"
    program.xdotool("click 1");
    std::this_thread::sleep_for(300ms);
    program.moveTo(102, 310);  // the across field
    program.xdotool("click 1");
    std::this_thread::sleep_for(300ms);

    OtherWindow other(server);
    if (other.window.empty()) return "the other window did not appear";
    program.xdotool("windowactivate --sync " + other.window);
    std::this_thread::sleep_for(300ms);
    if (program.active()) return "kavrin's window is still active";

    // Ten screenshots over a second and a half: a blinking caret shows both ways.
    for (int i = 0; i < 10; ++i) {
      program.readGeometry();
      Screenshot s = takeScreenshot(server.display, dir);
      if (s.width == 0) return "the screenshot could not be read";
      std::uint32_t sum = 0;
      for (int y = 298; y < 322; ++y)
        for (int x = 78; x < 200; ++x) sum = sum * 31 + s.at(program.left + x, program.top + y);
      caretBands.push_back(sum);
      std::this_thread::sleep_for(150ms);
    }
    writePng(dir.file("sheet.png"), solidPixels(100, 50, 0xFF000000 | kBlue));
    std::this_thread::sleep_for(1500ms);
    program.readGeometry();
    Screenshot after = takeScreenshot(server.display, dir);
    changedFileShown = after.width > 0 && after.at(program.left + 320, program.top + 240) == kBlue;
    return "";
  }
};

TEST(FollowWindow, FollowingKeepsRunningWhileAnotherWindowIsActive) {
  std::string missing;
  if (desktopToolsMissing(missing) || toolMissing({"xmessage"}, missing)) GTEST_SKIP() << missing << " is not installed";
  BackgroundRun run;
  ASSERT_FALSE(run.server.display.empty()) << "Xvfb did not start";
  bool changedFileShown = false;
  const std::string problem = run.run(true, changedFileShown);
  ASSERT_EQ(problem, "");
  EXPECT_GT(std::set<std::uint32_t>(run.caretBands.begin(), run.caretBands.end()).size(), 1u)
      << "the caret went on blinking";
  EXPECT_TRUE(changedFileShown) << "the changed file was taken in the background";
}

TEST(FollowWindow, WithoutFollowingTheProgramPausesWhileAnotherWindowIsActive) {
  std::string missing;
  if (desktopToolsMissing(missing) || toolMissing({"xmessage"}, missing)) GTEST_SKIP() << missing << " is not installed";
  BackgroundRun run;
  ASSERT_FALSE(run.server.display.empty()) << "Xvfb did not start";
  bool changedFileShown = true;
  const std::string problem = run.run(false, changedFileShown);
  ASSERT_EQ(problem, "");
  EXPECT_EQ(std::set<std::uint32_t>(run.caretBands.begin(), run.caretBands.end()).size(), 1u)
      << "nothing moved while paused";
  EXPECT_FALSE(changedFileShown);
}

}  // namespace
