// TransparentScreen and ReinsertScreen: picking the transparent colour from the
// shown sheet, loading the same file again to apply it, and replacing the sheet
// by another image of the same size while the cell setup stays. Driven through
// `kavrin --replay` from a dropped sheet on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

std::string press(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\npress left\nframe\n";
}

const std::string kRelease = "release left\nframe\n";
const std::string kStart = click(80, 395);          // "スタート" on OrderScreen
const std::string kPlay = click(403, 405);          // "再　生" on PlaybackScreen
const std::string kChangeImage = click(160, 437);   // "この設定ままアニメ画像を変える"
const std::string kTransparent = click(60, 32);     // "透過色を指定する"
const std::string kCentredBack = click(320, 405);   // "前に戻る" of TransparentScreen and ReinsertScreen

// Pixels that tell their own place: red = x % 256, green = y % 256, blue holds
// the high parts.
std::uint32_t placeColour(int x, int y) {
  return static_cast<std::uint32_t>((x % 256) << 16 | (y % 256) << 8 | (64 + x / 256 * 8 + y / 256));
}

Pixels makePixels(int w, int h, const std::function<std::uint32_t(int, int)>& rgb) {
  Pixels p = solidPixels(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.argb[static_cast<size_t>(y) * w + x] = 0xFF000000 | rgb(x, y);
  return p;
}

nlohmann::json colourJson(std::uint32_t rgb) { return {rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF}; }

nlohmann::json pickedJson(const nlohmann::json& state) {
  return {state["pickedRed"], state["pickedGreen"], state["pickedBlue"]};
}

TEST(Replace, PressPicksTheSheetPixelUnderIt) {
  struct Pick {
    int mouseX, mouseY;
    int sheetX, sheetY;
  };
  struct Case {
    int w, h;
    std::vector<Pick> picks;
  };
  const Case cases[] = {
      // Shown at half size in (160, 120)-(480, 360).
      {640, 480, {{200, 130, 80, 20}, {160, 120, 0, 0}, {479, 359, 638, 478}, {480, 200, 639, 160}, {480, 360, 639, 479}}},
      // Shown reduced in (161, 120)-(478, 360).
      {330, 250, {{300, 200, 144, 83}, {161, 120, 0, 0}, {478, 360, 329, 249}}},
      // Natural size in (270, 215)-(370, 265); the right and bottom edge lines take the last column and row.
      {100, 50, {{270, 215, 0, 0}, {369, 264, 99, 49}, {370, 240, 99, 25}, {300, 265, 30, 49}, {370, 265, 99, 49}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writePng(dir.file("sheet.png"), makePixels(c.w, c.h, placeColour));
    std::string script = toPlayback("sheet.png", c.w, c.h, 1, 1, {1}) + kTransparent + "state\n";
    // Each pick leads to ReinsertScreen; its back button returns to TransparentScreen.
    for (const Pick& p : c.picks) script += press(p.mouseX, p.mouseY) + "state\n" + kRelease + kCentredBack;
    script += "state\n";
    ReplayResult r = runReplay(script, dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.w << r.stderrText;
    ASSERT_EQ(r.states.size(), c.picks.size() + 2) << c.w;
    EXPECT_EQ(r.states[0]["screen"], 8) << c.w;
    const View v = viewFor(c.w, c.h);
    EXPECT_EQ(r.states[0]["viewLeft"], v.left);
    EXPECT_EQ(r.states[0]["viewBottom"], v.bottom);
    for (size_t i = 0; i < c.picks.size(); ++i) {
      const Pick& p = c.picks[i];
      const nlohmann::json& s = r.states[i + 1];
      const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(p.mouseX) +
                                "," + std::to_string(p.mouseY);
      EXPECT_EQ(s["screen"], 5) << where;
      EXPECT_EQ(s["replaceMode"], 1) << where;
      EXPECT_EQ(s["subState"], 0) << where;
      EXPECT_EQ(pickedJson(s), colourJson(placeColour(p.sheetX, p.sheetY))) << where;
      EXPECT_EQ(s["transColor"], colourJson(placeColour(p.sheetX, p.sheetY))) << where;
    }
    EXPECT_EQ(r.states.back()["screen"], 8);
    EXPECT_EQ(r.states.back()["replaceMode"], 0);
  }
}

TEST(Replace, PressOutsideTheViewPicksNothing) {
  TempDir dir;
  writePng(dir.file("sheet.png"), makePixels(100, 50, placeColour));
  // View (270, 215)-(370, 265), edges included.
  std::string script = toPlayback("sheet.png", 100, 50, 1, 1, {1}) + kTransparent;
  for (auto [x, y] : {std::pair{269, 240}, {371, 240}, {320, 214}, {320, 266}, {600, 100}}) {
    script += press(x, y) + "state\n" + kRelease;
  }
  // A press that began outside and is moved in while held, and the right button.
  script += press(600, 100) + "move 320 240\nframe 2\nstate\n" + kRelease;
  script += "move 320 240\npress right\nframe\nstate\nrelease right\nframe\n";
  script += press(320, 240) + "state\n";
  ReplayResult r = runReplay(script, dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 8u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(r.states[i]["screen"], 8) << i;
    EXPECT_EQ(r.states[i]["replaceMode"], 0) << i;
    EXPECT_EQ(pickedJson(r.states[i]), nlohmann::json({0, 0, 0})) << i;
    EXPECT_EQ(r.states[i]["transColor"], nlohmann::json({0, 0, 0})) << i;
  }
  EXPECT_EQ(r.states[7]["screen"], 5);
  EXPECT_EQ(pickedJson(r.states[7]), colourJson(placeColour(50, 25)));
}

// A 100 × 50 sheet in two 50 × 50 cells: a green ground with a 10 × 10 square
// in the middle of each cell, red in cell 1 and blue in cell 2. Played, a cell
// lies at (135, 215)-(185, 265): its ground at (137, 217), its square at (160, 240).
constexpr std::uint32_t kGround = 0x0AC81E;
constexpr std::uint32_t kSquare1 = 0xC80000;
constexpr std::uint32_t kSquare2 = 0x0000C8;

Pixels animSheet(std::uint32_t ground, std::uint32_t square1, std::uint32_t square2) {
  return makePixels(100, 50, [=](int x, int y) {
    const bool inSquare = x % 50 >= 20 && x % 50 < 30 && y >= 20 && y < 30;
    return inSquare ? (x < 50 ? square1 : square2) : ground;
  });
}

struct AnimDir {
  TempDir dir;
  AnimDir() { writePng(dir.file("anim.png"), animSheet(kGround, kSquare1, kSquare2)); }
  // On PlaybackScreen with the order 1, 2, then a press on the ground of the
  // shown sheet on TransparentScreen: ReinsertScreen waits for anim.png again.
  static std::string picked() {
    return toPlayback("anim.png", 100, 50, 2, 1, {1, 2}) + "shot before.png\n" + kTransparent + press(272, 217) +
           kRelease;
  }
  ReplayResult run(const std::string& script) { return runReplay(script, dir.path); }
  Pixels shot(const std::string& name) { return readPngFile(dir.file(name)); }
};

TEST(Replace, SameFileAgainLeavesOutThePickedColourEverywhere) {
  AnimDir d;
  ReplayResult r = d.run(AnimDir::picked() + "state\ndrop anim.png\nframe\nstate\nframe\nshot first.png\n" + kPlay +
                         "frame 45\nstate\nshot second.png\n" + kTransparent + "shot sheet.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["screen"], 5);
  EXPECT_EQ(r.states[0]["replaceMode"], 1);
  EXPECT_EQ(r.states[0]["transColor"], colourJson(kGround));

  const nlohmann::json& back = r.states[1];
  EXPECT_EQ(back["screen"], 4);
  EXPECT_EQ(back["replaceMode"], 0);
  EXPECT_EQ(back["subState"], 0);
  EXPECT_EQ(back["sheet"]["name"], "anim.png");
  EXPECT_EQ(back["sequence"][0], 1);
  EXPECT_EQ(back["sequence"][1], 2);
  EXPECT_EQ(back["sequence"][2], 0);
  EXPECT_EQ(back["sequenceCount"], 2);
  EXPECT_EQ(back["registered"], nlohmann::json({0, 1}));
  EXPECT_EQ(back["cellCount"], 2);
  EXPECT_EQ(back["cellSize"], nlohmann::json({50, 50}));
  EXPECT_FALSE(back["dropsAccepted"]);
  EXPECT_EQ(r.states[2]["playState"], 2);

  Pixels before = d.shot("before.png");
  EXPECT_EQ(before.rgb(137, 217), kGround);
  EXPECT_EQ(before.rgb(160, 240), kSquare1);
  // Cell 1 at rest, cell 2 while playing: the ground is gone, the squares stay.
  Pixels first = d.shot("first.png");
  EXPECT_EQ(first.rgb(137, 217), 0u);
  EXPECT_EQ(first.rgb(160, 240), kSquare1);
  Pixels second = d.shot("second.png");
  EXPECT_EQ(second.rgb(137, 217), 0u);
  EXPECT_EQ(second.rgb(180, 260), 0u);
  EXPECT_EQ(second.rgb(160, 240), kSquare2);
  // The whole sheet on TransparentScreen, at (270, 215).
  Pixels sheet = d.shot("sheet.png");
  EXPECT_EQ(sheet.rgb(272, 217), 0u);
  EXPECT_EQ(sheet.rgb(325, 220), 0u);
  EXPECT_EQ(sheet.rgb(295, 240), kSquare1);
  EXPECT_EQ(sheet.rgb(345, 240), kSquare2);
}

int whitePixelsInLine(const Pixels& shot, int y0) {
  int white = 0;
  for (int y = y0; y < y0 + 16; ++y)
    for (int x = 0; x < 640; ++x) white += shot.rgb(x, y) == 0xFFFFFF;
  return white;
}

TEST(Replace, AfterAPickOnlyTheSameNameIsTaken) {
  AnimDir d;
  writePng(d.dir.file("other.png"), animSheet(kGround, kSquare1, kSquare2));
  ReplayResult r = d.run(AnimDir::picked() + "shot waiting.png\ndrop other.png\nframe\nstate\nshot differs.png\n" +
                         "drop anim.png\nframe\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 5);
  EXPECT_EQ(r.states[0]["replaceMode"], 2);
  EXPECT_EQ(r.states[0]["subState"], 2);
  EXPECT_EQ(r.states[0]["sheet"]["name"], "anim.png");
  // "ファイルが異なります" at y 280 under "先ほどと同じファイルを挿入してください" at y 200.
  Pixels waiting = d.shot("waiting.png");
  EXPECT_GT(whitePixelsInLine(waiting, 200), 100);
  EXPECT_EQ(whitePixelsInLine(waiting, 280), 0);
  Pixels differs = d.shot("differs.png");
  EXPECT_GT(whitePixelsInLine(differs, 200), 100);
  EXPECT_GT(whitePixelsInLine(differs, 280), 50);
  EXPECT_EQ(r.states[1]["screen"], 4);
  EXPECT_EQ(r.states[1]["replaceMode"], 0);
  EXPECT_EQ(r.states[1]["subState"], 0);
}

TEST(Replace, AfterAPickTheSameNameFromAnotherFolderIsTaken) {
  AnimDir d;
  std::filesystem::create_directory(d.dir.path / "sub");
  constexpr std::uint32_t kOtherGround = 0x5A5A5A, kOtherSquare1 = 0xF0F000, kOtherSquare2 = 0x00F0F0;
  writePng(d.dir.file("sub/anim.png"), animSheet(kOtherGround, kOtherSquare1, kOtherSquare2));
  ReplayResult r = d.run(AnimDir::picked() + "drop sub/anim.png\nframe\nstate\nframe\nshot played.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["screen"], 4);
  EXPECT_EQ(r.states[0]["replaceMode"], 0);
  EXPECT_EQ(r.states[0]["registered"], nlohmann::json({0, 1}));
  Pixels played = d.shot("played.png");
  EXPECT_EQ(played.rgb(160, 240), kOtherSquare1);
  EXPECT_EQ(played.rgb(137, 217), kOtherGround);
}

TEST(Replace, BackAfterAPickLeadsToTransparentScreenThenPlayback) {
  AnimDir d;
  ReplayResult r = d.run(AnimDir::picked() + kCentredBack + "state\n" + kCentredBack + "state\nframe\nshot old.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 8);
  EXPECT_EQ(r.states[0]["replaceMode"], 0);
  EXPECT_EQ(r.states[0]["transColor"], colourJson(kGround)) << "the pick stays in force";
  EXPECT_EQ(r.states[1]["screen"], 4);
  EXPECT_EQ(r.states[1]["replaceMode"], 0);
  EXPECT_EQ(r.states[1]["sequence"][0], 1);
  // The cells were made before the pick: they keep their old transparency.
  Pixels old = d.shot("old.png");
  EXPECT_EQ(old.rgb(137, 217), kGround);
  EXPECT_EQ(old.rgb(160, 240), kSquare1);
}

TEST(Replace, ChangeImageTakesOnlyTheSameSize) {
  AnimDir d;
  constexpr std::uint32_t kNewGround = 0x808000, kNewSquare1 = 0x102030, kNewSquare2 = 0x405060;
  writePng(d.dir.file("new.png"), animSheet(kNewGround, kNewSquare1, kNewSquare2));
  writePng(d.dir.file("wide.png"), makePixels(101, 50, placeColour));
  writePng(d.dir.file("tall.png"), makePixels(100, 51, placeColour));
  // ReinsertScreen takes drops from its first logic pass, the frame after the click.
  ReplayResult r = d.run(toPlayback("anim.png", 100, 50, 2, 1, {2, 1, 2}) + kChangeImage + "frame\nstate\n" +
                         "drop wide.png\nframe\nstate\nshot refused.png\n" + "drop tall.png\nframe\nstate\n" +
                         // Going back and in again clears the message.
                         kCentredBack + "state\nframe\n" + kChangeImage + "frame\nstate\n" +
                         "drop new.png\nframe\nstate\nframe 2\nshot played.png\n" + kPlay +
                         "frame 45\nshot second.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 6u);
  const nlohmann::json& entered = r.states[0];
  EXPECT_EQ(entered["screen"], 5);
  EXPECT_EQ(entered["replaceMode"], 0);
  EXPECT_EQ(entered["subState"], 0);
  EXPECT_TRUE(entered["dropsAccepted"]);
  for (int i : {1, 2}) {
    EXPECT_EQ(r.states[i]["screen"], 5) << i;
    EXPECT_EQ(r.states[i]["subState"], 2) << i;
    EXPECT_EQ(r.states[i]["replaceMode"], 0) << i;
    EXPECT_EQ(r.states[i]["sheet"]["name"], "anim.png") << i;
  }
  // "画像ファイルと認識できませんでした" at y 290, "再度画像を一つ挿入してください" at y 310.
  Pixels refused = d.shot("refused.png");
  EXPECT_GT(whitePixelsInLine(refused, 290), 50);
  EXPECT_GT(whitePixelsInLine(refused, 310), 50);
  EXPECT_EQ(r.states[3]["screen"], 4);
  EXPECT_FALSE(r.states[3]["dropsAccepted"]) << "leaving ReinsertScreen refuses drops";
  EXPECT_EQ(r.states[4]["screen"], 5);
  EXPECT_EQ(r.states[4]["subState"], 0);

  const nlohmann::json& replaced = r.states[5];
  EXPECT_EQ(replaced["screen"], 4);
  EXPECT_EQ(replaced["sheet"]["name"], "new.png");
  EXPECT_EQ(replaced["sequence"][0], 2);
  EXPECT_EQ(replaced["sequence"][1], 1);
  EXPECT_EQ(replaced["sequence"][2], 2);
  EXPECT_EQ(replaced["sequenceCount"], 3);
  EXPECT_EQ(replaced["registered"], nlohmann::json({0, 1}));
  EXPECT_EQ(replaced["cols"], 2);
  EXPECT_EQ(replaced["rows"], 1);
  EXPECT_FALSE(replaced["dropsAccepted"]);
  // The new image's cells play: the first of the order is cell 2, then cell 1.
  Pixels played = d.shot("played.png");
  EXPECT_EQ(played.rgb(160, 240), kNewSquare2);
  EXPECT_EQ(played.rgb(137, 217), kNewGround);
  EXPECT_EQ(d.shot("second.png").rgb(160, 240), kNewSquare1);
}

TEST(Replace, TwoFilesAtOnceAreRefused) {
  struct Case {
    const char* name;
    std::string toReinsert;
    int replaceMode;
  };
  const Case cases[] = {
      {"change image", toPlayback("anim.png", 100, 50, 2, 1, {1}) + kChangeImage + "frame\n", 0},
      {"after a pick", AnimDir::picked(), 1},
  };
  for (const Case& c : cases) {
    AnimDir d;
    writePng(d.dir.file("copy.png"), animSheet(kGround, kSquare1, kSquare2));
    ReplayResult r = d.run(c.toReinsert + "drop anim.png copy.png\nframe\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    EXPECT_EQ(r.states[0]["screen"], 5) << c.name;
    EXPECT_EQ(r.states[0]["subState"], 1) << c.name;
    EXPECT_EQ(r.states[0]["replaceMode"], c.replaceMode) << c.name;
    EXPECT_EQ(r.states[0]["sheet"]["name"], "anim.png") << c.name;
  }
}

TEST(Replace, RefusedFileLeavesTheSheetToPickFrom) {
  AnimDir d;
  writePng(d.dir.file("wide.png"), makePixels(101, 50, placeColour));
  ReplayResult r = d.run(toPlayback("anim.png", 100, 50, 2, 1, {1}) + kChangeImage + "frame\ndrop wide.png\nframe\n" +
                         kCentredBack + "frame\n" + kTransparent + press(300, 240) + "state\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["screen"], 5);
  EXPECT_EQ(pickedJson(r.states[0]), colourJson(kGround)) << "the pixels of the refused file are not read";
  EXPECT_EQ(r.states[0]["sheet"]["sizeX"], 100);
}

// Once picked, the colour is left out of every graphic made afterwards, also
// after starting over; black is drawn again.
TEST(Replace, PickedColourOutlivesStartOver) {
  AnimDir d;
  constexpr std::uint32_t kOther = 0x3366CC;
  // 40 × 20 at natural size in (300, 230)-(340, 250): the picked ground, black and another colour in thirds.
  writePng(d.dir.file("mixed.png"), makePixels(40, 20, [](int x, int) {
             return x < 13 ? kGround : x < 26 ? 0x000000u : kOther;
           }));
  ReplayResult r = d.run(AnimDir::picked() + kCentredBack + kCentredBack + "frame\n" + click(60, 54) +
                         "state\n" + click(20, 10) + "drop mixed.png\nframe 3\nstate\nshot confirm.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 0);
  EXPECT_EQ(r.states[0]["transColor"], colourJson(kGround));
  EXPECT_EQ(r.states[1]["screen"], 1);
  EXPECT_EQ(r.states[1]["lightBackground"], 1);
  Pixels confirm = d.shot("confirm.png");
  EXPECT_EQ(confirm.rgb(305, 240), 0xFFFFFFu) << "the picked colour shows the white window";
  EXPECT_EQ(confirm.rgb(320, 240), 0x000000u) << "black is no longer left out";
  EXPECT_EQ(confirm.rgb(335, 240), kOther);
}

}  // namespace
