// Each entry's hold and ping-pong on the playback screen, driven through
// `kavrin --replay`: the entry on screen tick by tick, the state dump's holds
// and pingPong, Up and Down while paused, the P key and the tick circle, and
// the holds following their entries when the order changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

// Four 50 x 50 cells side by side, each its own colour.
constexpr std::uint32_t kColours[] = {0x802010, 0x108040, 0x3020A0, 0x909020};
constexpr int kSheetW = 200, kSheetH = 50;

struct FourCells {
  TempDir dir;
  FourCells() {
    Pixels sheet = solidPixels(kSheetW, kSheetH, 0);
    for (int y = 0; y < kSheetH; ++y)
      for (int x = 0; x < kSheetW; ++x) sheet.argb[y * kSheetW + x] = 0xFF000000u | kColours[x / 50];
    writePng(dir.file("sheet.png"), sheet);
  }
};

const std::string kLoop = click(480, 277);
const std::string kPlay = click(403, 405);
const std::string kBack = click(557, 405);  // "前に戻る", centred in the panel's right half
// The knob dragged from the middle of its bar (30 frames a cell) to 6 frames a cell.
const std::string kSixFramesACell = "move 480 240\npress left\nframe\nmove 552 240\nframe\nrelease left\nframe\n";

std::vector<int> holdsOf(const nlohmann::json& state) { return state["holds"].get<std::vector<int>>(); }

// The order 1 2 3 4 with entry 3 held x2 and ping-pong, at 6 frames a cell,
// loops as 1 2 3 3 4 3 3 2 in ticks of 6: the state and the screen, tick by tick.
TEST(Timing, AHeldPingPongOrderPlaysThereAndBackTickByTick) {
  FourCells d;
  std::string script = toPlayback("sheet.png", kSheetW, kSheetH, 4, 1, {1, 2, 3, 4}) + "state\n" +
                       kSixFramesACell + kPlay + "frame 3\ntap space\ntap home\ntap right\ntap right\ntap up\n" +
                       "tap p\n" + kLoop + "tap home\nstate\ntap space\n";
  // The tap's two frames show ticks 0 and 1; each frame after shows the next.
  constexpr int kLastTick = 60;
  for (int tick = 2; tick <= kLastTick; ++tick) script += "frame\nstate\nshot t" + std::to_string(tick) + ".png\n";
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u + kLastTick - 1);
  EXPECT_EQ(holdsOf(r.states[0]), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(r.states[0]["pingPong"], 0);
  const nlohmann::json& ready = r.states[1];
  EXPECT_EQ(holdsOf(ready), (std::vector<int>{1, 1, 2, 1}));
  EXPECT_EQ(ready["pingPong"], 1);
  EXPECT_EQ(ready["paused"], 1);
  EXPECT_EQ(ready["playState"], 3);
  EXPECT_EQ(ready["sliderX"].get<int>() - ready["sliderLeft"].get<int>(), 162) << "6 frames a cell";
  // Entries 0-based, one character per tick: 1 2 3 3 4 3 3 2 in ticks of 6, then 1 2.
  const std::string run = "0000001111112222222222223333332222222222221111110000001111112";
  for (int tick = 2; tick <= kLastTick; ++tick) {
    const int entry = run[static_cast<size_t>(tick)] - '0';
    const nlohmann::json& state = r.states[static_cast<size_t>(tick)];
    EXPECT_EQ(state["shownEntry"], entry) << "tick " << tick;
    EXPECT_EQ(state["playState"], 3) << "tick " << tick;
    if (tick % 6 == 0) {
      const Pixels shot = readPngFile(d.dir.file("t" + std::to_string(tick) + ".png"));
      EXPECT_EQ(shot.rgb(160, 240), kColours[entry]) << "the cell on screen at tick " << tick;
    }
  }
}

// Once through, ping-pong ends on the entry before the first and then rests
// on the first, as a forward run rests there after its last.
TEST(Timing, OnceThroughPingPongEndsBackOnTheFirstEntry) {
  FourCells d;
  std::string script = toPlayback("sheet.png", kSheetW, kSheetH, 4, 1, {1, 2, 3}) + kSixFramesACell + "tap p\n" +
                       kPlay + "frame 21\nstate\nframe 4\nstate\n";
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  // 1 2 3 2 in 24 ticks: 21 frames after the play click show ticks 0 to 20,
  // in the fourth step; the fourth frame after them is past the run's end.
  EXPECT_EQ(r.states[0]["shownEntry"], 1);
  EXPECT_EQ(r.states[0]["playState"], 2);
  EXPECT_EQ(r.states[1]["shownEntry"], 0);
  EXPECT_EQ(r.states[1]["playState"], 0);
}

TEST(Timing, UpAndDownWhilePausedSetTheHoldOfTheEntryShownFromOneToNine) {
  FourCells d;
  std::string script = toPlayback("sheet.png", kSheetW, kSheetH, 4, 1, {4, 3}) + "tap up\nstate\n" + kPlay +
                       "frame 5\ntap space\ntap up\nstate\n";
  for (int i = 0; i < 10; ++i) script += "tap up\n";
  script += "state\ntap right\ntap down\nstate\n";
  for (int i = 0; i < 10; ++i) script += "tap down\n";
  script += "tap left\nstate\nshot paused.png\n";
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 5u);
  EXPECT_EQ(holdsOf(r.states[0]), (std::vector<int>{1, 1})) << "not while stopped";
  EXPECT_EQ(holdsOf(r.states[1]), (std::vector<int>{2, 1}));
  EXPECT_EQ(holdsOf(r.states[2]), (std::vector<int>{9, 1})) << "nine at most";
  EXPECT_EQ(holdsOf(r.states[3]), (std::vector<int>{9, 1})) << "one at least";
  EXPECT_EQ(holdsOf(r.states[4]), (std::vector<int>{9, 1}));
  EXPECT_EQ(r.states[4]["shownEntry"], 0);
  // The paused line names the hold: "1 / 2  (4,1)  ×9", centred under the cell.
  HeadlessProgram program;
  std::string line;
  ASSERT_TRUE(utf8ToCp932("1 / 2  (4,1)  ×9", line));
  const int width = kitTextWidth(line.c_str(), static_cast<int>(line.size()));
  const Pixels shot = readPngFile(d.dir.file("paused.png"));
  int left = 640, right = -1;
  for (int y = 267; y < 392; ++y)
    for (int x = 0; x < 320; ++x)
      if (shot.rgb(x, y) == 0xFFFFFFu) left = std::min(left, x), right = std::max(right, x);
  EXPECT_NEAR(right - left + 1, width, 6) << "the paused line with its hold";
}

// The tick circle of the third check row, under the loop and frame rows:
// filled while ping-pong is on; P and a click switch it.
TEST(Timing, PAndTheTickCircleSwitchPingPong) {
  FourCells d;
  const std::string row = click(480, 347);
  std::string script = toPlayback("sheet.png", kSheetW, kSheetH, 4, 1, {1, 2}) + "state\nshot off.png\n" +
                       "tap p\nstate\nshot on.png\n" + row + "state\n" + row + "state\n";
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u);
  const int expected[] = {0, 1, 0, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.states[i]["pingPong"], expected[i]) << i;
  HeadlessProgram program;
  std::string text;
  ASSERT_TRUE(utf8ToCp932("  往復", text));
  const int panelLeft = r.states[0]["panelLeft"], panelRight = r.states[0]["panelRight"];
  const int width = kitTextWidth(text.c_str(), static_cast<int>(text.size()));
  const int anchor = panelLeft + (panelRight - panelLeft) / 2 - width / 2;
  EXPECT_EQ(readPngFile(d.dir.file("off.png")).rgb(anchor + 5, 347), 0u) << "an open circle";
  EXPECT_EQ(readPngFile(d.dir.file("on.png")).rgb(anchor + 5, 347), 0xFFFFFFu) << "a filled circle";
  EXPECT_EQ(readPngFile(d.dir.file("on.png")).rgb(anchor + 5 - 7, 347), 0xFFFFFFu) << "its rim";
}

// On the order screen a removed entry takes its hold with it; Clear and a new
// entry start again from x1, and ping-pong stays as it was.
TEST(Timing, HoldsFollowTheirEntriesOnTheOrderScreen) {
  FourCells d;
  const View v = viewFor(kSheetW, kSheetH);
  const int pw = (v.right - v.left) / 4;
  const auto cell = [&](int n, const char* button) {
    return click(v.left - 160 + (n - 1) * pw + pw / 2, v.top + (v.bottom - v.top) / 2, button);
  };
  std::string script = toPlayback("sheet.png", kSheetW, kSheetH, 4, 1, {1, 2, 3}) + kPlay +
                       "frame 2\ntap space\ntap right\ntap up\ntap right\ntap up\ntap up\ntap p\nstate\n" + kBack +
                       "state\n" + cell(2, "right") + "state\n" + cell(4, "left") + "state\n" +
                       "tap backspace\nstate\n";
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 5u);
  EXPECT_EQ(holdsOf(r.states[0]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.states[1]["screen"], 3);
  EXPECT_EQ(holdsOf(r.states[1]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(holdsOf(r.states[2]), (std::vector<int>{1, 3})) << "cell 2's entry went with its hold";
  EXPECT_EQ(holdsOf(r.states[3]), (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(holdsOf(r.states[4]), std::vector<int>{});
  for (const nlohmann::json& state : r.states) EXPECT_EQ(state["pingPong"], 1);
}

// Saved from the playback screen and loaded again through the load screen:
// the rows line carries the holds and ping-pong, and the loaded setup has them.
TEST(Timing, HoldsAndPingPongAreSavedAndLoadedAgain) {
  FourCells d;
  const std::string openList = "drop sheet.png\nframe 2\n" + click(320, 417) + "frame\n";
  const std::string firstRowYes = click(320, 81) + click(260, 437) + "frame 5\n";
  std::string script = toPlayback("sheet.png", kSheetW, kSheetH, 4, 1, {4, 2, 3}) + kPlay +
                       "frame 2\ntap space\ntap right\ntap up\ntap up\ntap p\nstate\n" + saveSetup("") +
                       startOver() + "state\n" + openList + firstRowYes + "state\n";
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(holdsOf(r.states[0]), (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(holdsOf(r.states[1]), std::vector<int>{}) << "start over";
  EXPECT_EQ(r.states[1]["pingPong"], 0) << "start over";
  const nlohmann::json& loaded = r.states[2];
  EXPECT_EQ(loaded["screen"], 4);
  EXPECT_EQ(loaded["sequenceCount"], 3);
  EXPECT_EQ(holdsOf(loaded), (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(loaded["pingPong"], 1);
  const std::string list = readFile(d.dir.file("Kavrin~animation_mode~.txt"));
  EXPECT_NE(list.find("\n4\n1 hold 1 3 1 pingpong\n" + sequenceLine({4, 2, 3}) + "\n"), std::string::npos) << list;
}

}  // namespace
