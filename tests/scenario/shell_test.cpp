// The main loop, the background button and the replay interface, driven
// through `kavrin --replay` as a user (or another tool) would.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"

namespace {

// Compared with rgb(), whose results here carry no alpha bits. The raw argb entries need masking
// with 0xFFFFFF first, as the black-shot test does.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A click needs no frame line of its own: the state read straight after it already shows the
// toggle. The shot does get a separate frame, run after the pointer has moved away so that the
// button is not hovered.
TEST(Shell, BackgroundButtonTogglesFromTheNextFrame) {
  TempDir dir;
  ReplayResult r = runReplay(
      "click 20 10\n"
      "state\n"
      "move 300 300\n"
      "frame\n"
      "shot white.png\n"
      "click 20 10\n"
      "state\n",
      dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["lightBackground"], 1);
  EXPECT_EQ(r.states[1]["lightBackground"], 0);
  Pixels shot = readPngFile(dir.file("white.png"));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  // A point near the bottom edge, clear of both the button and the heading, so it samples the
  // plain background.
  EXPECT_EQ(shot.rgb(320, 470), kWhite);
  EXPECT_EQ(shot.rgb(0, 0), 0u) << "the button's outline is drawn in black on white";
  // The heading's glyphs are black on the white window.
  int black = 0;
  // The band is 16 rows of 640 pixels, 10240 in all. Asking for more than 100 black ones proves
  // that text is there without tying the test to exact glyph shapes.
  for (int y = 230; y < 246; ++y) {
    for (int x = 0; x < 640; ++x) black += shot.rgb(x, y) == 0;
  }
  EXPECT_GT(black, 100);
}

// press and release only change the button's state; the frame line after each makes the program
// act on it. The press frame arms the button and leaves the background alone, and the release
// frame toggles and disarms.
TEST(Shell, ClickFiresOnTheReleaseFrameOnly) {
  TempDir dir;
  ReplayResult r = runReplay(
      "move 20 10\n"
      "press left\n"
      "frame\n"
      "state\n"
      "release left\n"
      "frame\n"
      "state\n",
      dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["lightBackground"], 0);
  EXPECT_EQ(r.states[0]["armedLeft"], 1);
  EXPECT_EQ(r.states[1]["lightBackground"], 1);
  EXPECT_EQ(r.states[1]["armedLeft"], 0);
}

// Press, move and release sequences over the background button: its text is
// 119 px wide (seven full-width characters), its box (0, 0)-(137, 20).
struct ClickCase {
  const char* name;
  const char* script;
  // Expected in the last state of the script. Each case runs in its own process starting from 0,
  // so 1 means the click fired and 0 means it did not.
  int lightBackground;
};

TEST(Shell, ClickRulesOfTheButton) {
  // The right and bottom edges are exclusive: x runs from 0 to 136 and y from 0 to 19, so (136,
  // 19) toggles while x = 137 or y = 20 misses. Leaving the button while holding does not cancel
  // the click; what counts is that both press and release happen inside.
  const ClickCase cases[] = {
      {"press and release inside", "move 20 10\npress left\nframe\nrelease left\nframe\n", 1},
      {"out and back in", "move 20 10\npress left\nframe\nmove 300 300\nframe 3\nmove 21 11\nframe\nrelease left\nframe\n", 1},
      {"released outside", "move 20 10\npress left\nframe\nmove 300 300\nframe\nrelease left\nframe\nmove 20 10\nframe\n", 0},
      {"pressed outside, slid in", "move 300 300\npress left\nframe\nmove 20 10\nframe\nrelease left\nframe\n", 0},
      {"right edge is outside", "click 137 10\n", 0},
      {"bottom edge is outside", "click 20 20\n", 0},
      {"last pixel inside", "click 136 19\n", 1},
      {"held for seconds", "move 20 10\npress left\nframe 200\nstate\nrelease left\nframe\n", 1},
  };
  for (const ClickCase& c : cases) {
    TempDir dir;
    ReplayResult r = runReplay(std::string(c.script) + "state\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.states.back()["lastTextWidth"], 119);
    ASSERT_FALSE(r.states.empty()) << c.name;
    // States before the last must show no toggle yet. Only the 200-frame hold has one, read while
    // the button is still down. Writing i + 1 < size() avoids the unsigned wrap that size() - 1
    // would give on an empty list.
    for (size_t i = 0; i + 1 < r.states.size(); ++i) EXPECT_EQ(r.states[i]["lightBackground"], 0) << c.name;
    EXPECT_EQ(r.states.back()["lightBackground"], c.lightBackground) << c.name;
  }
}

TEST(Shell, HeldButtonCountsAndIsDrawnNormally) {
  TempDir dir;
  ReplayResult r = runReplay(
      "move 20 10\n"
      "press left\n"
      "frame 45\n"
      "state\n"
      "shot held.png\n"
      "release left\n"
      "frame\n"
      "shot hover.png\n",
      dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 1u);
  // Mouse buttons share the counter map with the keyboard: left is 256 and right is 257. The press
  // is counted in its first frame, so 45 frames give exactly 45.
  EXPECT_EQ(r.states[0]["keyCounters"]["256"], 45);
  EXPECT_EQ(r.states[0]["armedLeft"], 1);
  // Held: an outline with white text on black. Hovered with the button up: filled.
  Pixels held = readPngFile(dir.file("held.png"));
  // (0, 0) lies on the outline and (2, 2) just inside it, so the second pixel tells an outlined
  // button from a filled one. hover.png is taken after exactly one frame from the release.
  EXPECT_EQ(held.rgb(0, 0), kWhite);
  EXPECT_EQ(held.rgb(2, 2), 0u);
  Pixels hover = readPngFile(dir.file("hover.png"));
  EXPECT_EQ(hover.rgb(2, 2), kWhite);
}

TEST(Shell, HoldCountersCountFramesAndFallToZero) {
  TempDir dir;
  ReplayResult r = runReplay(
      "keydown 30\n"
      "press right\n"
      "frame 40\n"
      "press left\n"
      "frame 2\n"
      "state\n"
      "keyup 30\n"
      "release right\n"
      "frame\n"
      "state\n",
      dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 2u);
  // Key 30 and the right button are down for 40 + 2 frames, the left button only for the last 2.
  EXPECT_EQ(r.states[0]["keyCounters"]["30"], 42);
  EXPECT_EQ(r.states[0]["keyCounters"]["257"], 42);
  EXPECT_EQ(r.states[0]["keyCounters"]["256"], 2);
  // Released inputs drop out of the map instead of being listed as 0, so its size shows that 30
  // and 257 are gone. Left is still held and goes from 2 to 3.
  EXPECT_EQ(r.states[1]["keyCounters"].size(), 1u);
  EXPECT_EQ(r.states[1]["keyCounters"]["256"], 3);
}

TEST(Shell, LetterAndShiftKeysAreNamedByTheirScanCodes) {
  struct Case {
    const char* name;
    int scanCode;
  };
  const Case cases[] = {{"a", 0x1E}, {"g", 0x22}, {"l", 0x26}, {"m", 0x32}, {"p", 0x19},
                        {"q", 0x10}, {"z", 0x2C}, {"shift", 0x2A}};
  // All keys go down before a single frame, so each counter must be 1. The state lists them by
  // decimal scan code: "a" is 0x1E, found under "30".
  std::string script;
  for (const Case& c : cases) script += std::string("keydown ") + c.name + "\n";
  script += "frame\nstate\n";
  for (const Case& c : cases) script += std::string("keyup ") + c.name + "\n";
  script += "frame\nstate\ntap a\nstate\n";
  TempDir dir;
  ReplayResult r = runReplay(script, dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  // Together with the lookups below, the size rules out extra entries, such as one key name
  // setting two codes.
  EXPECT_EQ(r.states[0]["keyCounters"].size(), std::size(cases));
  for (const Case& c : cases) EXPECT_EQ(r.states[0]["keyCounters"][std::to_string(c.scanCode)], 1) << c.name;
  EXPECT_TRUE(r.states[1]["keyCounters"].empty());
  EXPECT_TRUE(r.states[2]["keyCounters"].empty()) << "tap lets the key go again";
}

// Both coordinates lie outside the 640 by 480 window, one below zero and one past the bottom, and
// must be reported unchanged.
TEST(Shell, MousePositionIsNotClipped) {
  TempDir dir;
  ReplayResult r = runReplay("move -40 900\nframe\nstate\n", dir.path);
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["mouseX"], -40);
  EXPECT_EQ(r.states[0]["mouseY"], 900);
}

TEST(Shell, EscapeEndsTheProgramWithoutShowingTheFrame) {
  TempDir dir;
  // The click turns the window white; the Escape frame would be the first to show it.
  ReplayResult r = runReplay(
      "frame\n"
      "shot before.png\n"
      "move 20 10\n"
      "press left\n"
      "frame\n"
      "release left\n"
      "keydown escape\n"
      "frame\n"
      "state\n",
      dir.path);
  // Ending by Escape counts as success, so the exit code alone cannot show that the script was cut
  // short; the missing state does.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.states.empty()) << "lines after the end are not run";
}

TEST(Shell, ClosingTheWindowEndsNormally) {
  TempDir dir;
  ReplayResult r = runReplay("frame 3\nclose\nframe\nstate\n", dir.path);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.states.empty());
}

TEST(Shell, ScriptErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"frame\nno-such-command\n", "line 2"},
      {"# comment\n\nmove x 3\n", "line 3"},
      {"keydown 256\n", "line 1"},
      {"keydown A\n", "line 1"},
      {"tap ctrl\n", "line 1"},
      {"press middle\n", "line 1"},
      {"frame -1\n", "line 1"},
      {"click 1\n", "line 1"},
      {"state now\n", "line 1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ReplayResult r = runReplay(c.script, dir.path);
    EXPECT_EQ(r.exitCode, 2) << c.script;
    EXPECT_NE(r.stderrText.find(c.line), std::string::npos) << c.script << r.stderrText;
  }
}

TEST(Shell, ShotBeforeAnyFrameIsBlack) {
  TempDir dir;
  ReplayResult r = runReplay("shot black.png\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  Pixels shot = readPngFile(dir.file("black.png"));
  // The mask drops the alpha byte, so only colour is tested. ASSERT stops at the first bad pixel
  // instead of reporting thousands.
  for (std::uint32_t p : shot.argb) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

TEST(Shell, WithoutADisplayTheProgramSaysSoAndExitsMinusOne) {
  TempDir dir;
  // Either variable could lead to a display, so both are overridden for this run.
  ScopedEnv x11("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  std::string err;
  // An exit status keeps only the low 8 bits, so -1 arrives as 255.
  EXPECT_EQ(runKavrin({}, dir.path, nullptr, &err), 255);
  EXPECT_NE(err.find("kavrin:"), std::string::npos);
  // One newline means the message is a single line, with no further output around it.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Shell, ReplayContractOfTheSharedChecker) {
  const std::filesystem::path shared = sharedDir();
  if (shared.empty() || !std::filesystem::exists(shared / "tools/check-replay-contract.py")) {
    // GTEST_SKIP returns from the test, so nothing below runs without the checker script.
    GTEST_SKIP() << "no ../shared beside this checkout (KAVRIN_SHARED_DIR names it)";
  }
  Launch checker;
  checker.argv = {"python3", (shared / "tools/check-replay-contract.py").string(), kavrinBinary()};
  const ChildRun run = runToEnd(checker, kKavrinRunLimit);
  // A timeout is reported separately from a bad exit code, and being an EXPECT it still lets the
  // checker's output be printed below.
  EXPECT_FALSE(run.timedOut) << "the checker did not end within " << kKavrinRunLimit.count() << " s";
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

}  // namespace
