// PlaybackScreen: the played cell, the speed knob, the loop and outline
// switches, the play button, and the ways out and back. Driven through
// `kavrin --replay` from a dropped two-cell sheet on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

// The sheet: 100 × 50, split 2 × 1 into two 50 × 50 cells of one colour each.
// On OrderScreen the cells lie at (110, 215) and (160, 215); in playback the
// cell is drawn at (135, 215)-(185, 265).
constexpr std::uint32_t kCell1 = 0x2080C0;
constexpr std::uint32_t kCell2 = 0xE04010;
constexpr int kCellLeft = 135;
constexpr int kCellRight = 185;

std::string clickOrderCell(int n) { return click(n == 1 ? 135 : 185, 240); }
const std::string kStart = click(80, 395);

// Panel places for the "設　定" heading (51 px) centred over [320, 640]:
// panelLeft 326, panelRight 635, mid 480, bar from 390, knob at 480.
const std::string kLoop = click(480, 277);      // "  連続再生" at (437, 270)
const std::string kOutline = click(480, 317);   // "  枠無し" at (446, 310)
const std::string kPlay = click(403, 405);      // "再　生" at (378, 400)
const std::string kBackToOrder = click(557, 405);  // "前に戻る" at (523, 400)
const std::string kSave = click(160, 405);      // "セルの設定を保存する" at (75, 400)
const std::string kChangeImage = click(160, 437);  // "この設定ままアニメ画像を変える" at (33, 430)
const std::string kTransparent = click(60, 32);    // "透過色を指定する" at (9, 25)
const std::string kStartOver = click(60, 54);      // "初めからやり直す" at (9, 47)
const std::string kCentredBack = click(320, 405);  // "前に戻る" centred over the window at y 400
constexpr int kLoopCircleX = 442, kLoopCircleY = 277;
constexpr int kOutlineCircleX = 451, kOutlineCircleY = 317;

struct PlaybackDir {
  TempDir dir;
  PlaybackDir() {
    Pixels sheet = solidPixels(100, 50, 0xFF000000 | kCell1);
    for (int y = 0; y < 50; ++y)
      for (int x = 50; x < 100; ++x) sheet.argb[y * 100 + x] = 0xFF000000 | kCell2;
    writePng(dir.file("sheet.png"), sheet);
  }
  // Up to the frame in which "スタート" is taken.
  static std::string arrive(const std::vector<int>& order) {
    std::string script = toOrderScreen("sheet.png", 100, 50, 2, 1);
    for (int n : order) script += clickOrderCell(n);
    return script + kStart;
  }
  // Arrived, the entry pass done, the buttons ready.
  static std::string playing(const std::vector<int>& order) { return arrive(order) + "frame 2\n"; }
  ReplayResult run(const std::string& script) { return runReplay(script, dir.path); }
  Pixels shot(const std::string& name) { return readPngFile(dir.file(name)); }
};

TEST(Playback, ArrivalPlacesThePanelAndShowsNoCellAtFirst) {
  PlaybackDir d;
  ReplayResult r = d.run(PlaybackDir::arrive({2}) + "state\nshot arrival.png\nframe\nstate\nshot entry.png\n" +
                         "frame\nstate\nshot running.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["screen"], 4);
  EXPECT_EQ(r.states[0]["panelLeft"], 326);
  EXPECT_EQ(r.states[0]["panelRight"], 635);
  EXPECT_EQ(r.states[0]["sliderLeft"], 390);
  EXPECT_EQ(r.states[0]["sliderX"], 480);
  EXPECT_EQ(r.states[1]["frameTick"], 0);
  EXPECT_EQ(r.states[1]["sequence"][109], 1);
  EXPECT_EQ(d.shot("arrival.png").rgb(160, 240), 0u);
  EXPECT_EQ(d.shot("entry.png").rgb(160, 240), 0u) << "the entry pass draws no cell";
  EXPECT_EQ(d.shot("running.png").rgb(160, 240), kCell2);
}

TEST(Playback, SwitchesStepThroughThePlayStatesAndOneCellShowsInEach) {
  PlaybackDir d;
  struct Step {
    std::string button;
    int playState;
    bool loopTicked;
  };
  const Step steps[] = {
      {"", 0, false},   {kLoop, 1, true},  {kLoop, 0, false}, {kPlay, 2, false},
      {kLoop, 3, true}, {kLoop, 2, false}, {kPlay, 3, true},  {kPlay, 3, true},
      {kLoop, 2, false},
  };
  std::string script = PlaybackDir::playing({2});
  for (size_t i = 0; i < std::size(steps); ++i)
    script += steps[i].button + "state\nshot s" + std::to_string(i) + ".png\n";
  ReplayResult r = d.run(script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(r.states[i]["playState"], steps[i].playState) << "step " << i;
    Pixels shot = d.shot("s" + std::to_string(i) + ".png");
    EXPECT_EQ(shot.rgb(160, 240), kCell2) << "step " << i;
    EXPECT_EQ(shot.rgb(kLoopCircleX, kLoopCircleY), steps[i].loopTicked ? 0xFFFFFFu : 0u) << "step " << i;
    // A check row is not a button: hovered, its box stays an outline.
    EXPECT_EQ(shot.rgb(430, 286), 0u) << "step " << i;
  }
}

// The knob dragged by dx from the middle of the bar, then one run through a
// one-cell order: it lasts framesPerCell frames and the next frame rests again.
TEST(Playback, KnobStaysOnTheBarAndSetsFramesPerCell) {
  struct Case {
    int dx;
    int offset;  // sliderX - sliderLeft afterwards
    int framesPerCell;
  };
  const Case cases[] = {
      {0, 90, 30}, {-1000, 0, 60}, {-88, 2, 60}, {-87, 3, 59}, {1000, 179, 1}, {88, 178, 1}, {86, 176, 2},
  };
  for (const Case& c : cases) {
    PlaybackDir d;
    std::string script = PlaybackDir::playing({1});
    if (c.dx != 0) {
      script += "move 480 240\npress left\nframe\nmove " + std::to_string(480 + c.dx) +
                " 240\nframe\nrelease left\nframe\n";
    }
    script += "state\n" + kPlay + "state\nframe " + std::to_string(c.framesPerCell) + "\nstate\nframe\nstate\n" +
              kPlay + "state\n";
    ReplayResult r = d.run(script);
    ASSERT_EQ(r.exitCode, 0) << c.dx << r.stderrText;
    ASSERT_EQ(r.states.size(), 5u) << c.dx;
    const int sliderLeft = r.states[0]["sliderLeft"];
    EXPECT_EQ(r.states[0]["sliderX"].get<int>() - sliderLeft, c.offset) << c.dx;
    EXPECT_EQ(r.states[0]["sliderDragging"], 0) << c.dx;
    EXPECT_EQ(r.states[1]["playState"], 2) << c.dx;
    EXPECT_EQ(r.states[1]["frameTick"], 0) << c.dx;
    EXPECT_EQ(r.states[2]["playState"], 2) << c.dx << ": still on the cell after " << c.framesPerCell << " frames";
    EXPECT_EQ(r.states[3]["playState"], 0) << c.dx << ": the run ends in the next frame";
    // The frame that ends the run shows the first cell and counts it.
    EXPECT_EQ(r.states[3]["frameTick"], 1) << c.dx;
    // Play again: resumes at frameTick 1.
    EXPECT_EQ(r.states[4]["playState"], 2) << c.dx;
    EXPECT_EQ(r.states[4]["frameTick"], 1) << c.dx;
  }
}

TEST(Playback, KnobFollowsTheMouseAcrossUntilTheRelease) {
  PlaybackDir d;
  ReplayResult r = d.run(PlaybackDir::playing({1}) +
                         "move 480 240\npress left\nframe\nstate\n"  // grabbed: the knob does not move yet
                         "move 470 900\nframe\nstate\n"              // below the window
                         "move 450 -300\nframe\nstate\n"             // above it
                         "move -5000 -300\nframe\nstate\n"           // far left: held at the bar's left end
                         "move -4990 5\nframe\nstate\n"              // only the movement counts
                         "move -4990 240\nframe\nstate\n"            // vertical movement does nothing
                         "release left\nframe\nstate\n"
                         "move 600 240\nframe\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const int expected[][2] = {{480, 1}, {470, 1}, {450, 1}, {390, 1}, {400, 1}, {400, 1}, {400, 0}, {400, 0}};
  ASSERT_EQ(r.states.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(r.states[i]["sliderX"], expected[i][0]) << "state " << i;
    EXPECT_EQ(r.states[i]["sliderDragging"], expected[i][1]) << "state " << i;
  }
}

TEST(Playback, OnlyThePressOnTheGripTakesTheKnob) {
  // The grip is (sliderX - 10, 220)-(sliderX + 10, 260) around the knob at 480.
  struct Case {
    int x, y;
    bool grabbed;
  };
  const Case cases[] = {
      {420, 240, false}, {469, 240, false}, {490, 240, false}, {560, 240, false}, {480, 219, false},
      {480, 260, false}, {470, 220, true},  {489, 259, true},  {480, 240, true},
  };
  for (const Case& c : cases) {
    PlaybackDir d;
    ReplayResult r = d.run(PlaybackDir::playing({1}) + "move " + std::to_string(c.x) + " " + std::to_string(c.y) +
                           "\npress left\nframe\nmove " + std::to_string(c.x + 20) + " " + std::to_string(c.y) +
                           "\nframe\nrelease left\nframe\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["sliderX"], c.grabbed ? 500 : 480) << c.x << "," << c.y;
    EXPECT_EQ(r.states[0]["sliderDragging"], 0) << c.x << "," << c.y;
  }
}

TEST(Playback, PlayDuringOnceThroughLoops) {
  PlaybackDir d;
  ReplayResult r =
      d.run(PlaybackDir::playing({1, 2}) + kPlay + "frame 5\n" + kPlay + "state\nshot loop.png\nframe 200\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["playState"], 3);
  EXPECT_EQ(d.shot("loop.png").rgb(kLoopCircleX, kLoopCircleY), 0xFFFFFFu);
  EXPECT_EQ(r.states[1]["playState"], 3) << "looping play does not stop by itself";
}

TEST(Playback, TwoCellsPlayInTurnAndLoop) {
  PlaybackDir d;
  // Play pressed: frameTick 0. Cell 1 for 30 frames, cell 2 for the next 30.
  ReplayResult r = d.run(PlaybackDir::playing({1, 2}) + kLoop + kPlay + "frame 10\nshot a.png\nframe 30\n" +
                         "shot b.png\nframe 30\nshot c.png\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(d.shot("a.png").rgb(160, 240), kCell1);
  EXPECT_EQ(d.shot("b.png").rgb(160, 240), kCell2);
  EXPECT_EQ(d.shot("c.png").rgb(160, 240), kCell1);
  EXPECT_EQ(r.states[0]["playState"], 3);
}

// Leaving for another screen and coming back: the save and change-image
// buttons restart the animation at its first cell, the transparent-colour
// button lets it go on.
struct AwayCase {
  const char* name;
  std::string away;  // from PlaybackScreen to the other screen and back
  int awayScreen;
  bool restarts;
};

void checkReturn(const AwayCase& c) {
  PlaybackDir d;
  // Looping play, 40 frames in: the second cell shows.
  ReplayResult r = d.run(PlaybackDir::playing({1, 2}) + kLoop + kPlay + "frame 40\n" + c.away +
                         "state\nframe\nstate\nframe\nstate\nshot after.png\n");
  ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u) << c.name;
  EXPECT_EQ(r.states[0]["screen"], c.awayScreen) << c.name;
  // The save and change-image buttons mark the next pass as an entry pass.
  EXPECT_EQ(r.states[0]["sequence"][109], c.restarts ? 0 : 1) << c.name;
  const int tickAway = r.states[0]["frameTick"];
  EXPECT_EQ(r.states[1]["screen"], 4) << c.name;
  EXPECT_EQ(r.states[3]["playState"], 3) << c.name << ": settings kept";
  if (c.restarts) {
    EXPECT_EQ(r.states[2]["frameTick"], 0) << c.name;
    EXPECT_EQ(r.states[3]["frameTick"], 1) << c.name;
    EXPECT_EQ(d.shot("after.png").rgb(160, 240), kCell1) << c.name;
  } else {
    EXPECT_GE(tickAway, 40) << c.name;
    EXPECT_EQ(r.states[1]["frameTick"], tickAway) << c.name;
    EXPECT_EQ(r.states[2]["frameTick"], tickAway + 1) << c.name;
    EXPECT_EQ(r.states[3]["frameTick"], tickAway + 2) << c.name;
    EXPECT_EQ(d.shot("after.png").rgb(160, 240), kCell2) << c.name;
  }
}

TEST(Playback, ReturningFromReinsertRestartsAndFromTransparentContinues) {
  checkReturn({"reinsert", kChangeImage + "state\n" + kCentredBack, 5, true});
  checkReturn({"transparent", kTransparent + "state\n" + kCentredBack, 8, false});
}

// CommentScreen's back button is live from its second frame.
TEST(Playback, ReturningFromCommentScreenRestarts) {
  checkReturn({"comment", kSave + "frame 2\nstate\n" + kCentredBack, 6, true});
}

TEST(Playback, OutlineSwitchTogglesTheTripleFrame) {
  PlaybackDir d;
  ReplayResult r = d.run(PlaybackDir::playing({2}) + "shot framed.png\n" + kOutline + "state\nshot bare.png\n" +
                         kOutline + "state\nshot again.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["noOutline"], 1);
  EXPECT_EQ(r.states[1]["noOutline"], 0);
  for (const char* name : {"framed.png", "again.png"}) {
    Pixels shot = d.shot(name);
    // Rings on columns l, l - 1, l - 2 and r - 2, r - 1, r: white, black, white.
    EXPECT_EQ(shot.rgb(kCellLeft, 240), 0xFFFFFFu) << name;
    EXPECT_EQ(shot.rgb(kCellLeft - 1, 240), 0u) << name;
    EXPECT_EQ(shot.rgb(kCellLeft - 2, 240), 0xFFFFFFu) << name;
    EXPECT_EQ(shot.rgb(kCellRight - 2, 240), 0xFFFFFFu) << name;
    EXPECT_EQ(shot.rgb(kCellRight - 1, 240), 0u) << name;
    EXPECT_EQ(shot.rgb(kCellRight, 240), 0xFFFFFFu) << name;
    EXPECT_EQ(shot.rgb(160, 215 - 2), 0xFFFFFFu) << name;
    EXPECT_EQ(shot.rgb(kOutlineCircleX, kOutlineCircleY), 0u) << name;
  }
  Pixels bare = d.shot("bare.png");
  EXPECT_EQ(bare.rgb(kCellLeft, 240), kCell2);
  EXPECT_EQ(bare.rgb(kCellLeft - 2, 240), 0u);
  EXPECT_EQ(bare.rgb(kCellRight - 1, 240), kCell2);
  EXPECT_EQ(bare.rgb(kCellRight, 240), 0u);
  EXPECT_EQ(bare.rgb(160, 215 - 2), 0u);
  EXPECT_EQ(bare.rgb(kOutlineCircleX, kOutlineCircleY), 0xFFFFFFu);
}

TEST(Playback, BackGoesToTheOrderScreenWithTheOrder) {
  PlaybackDir d;
  ReplayResult r = d.run(PlaybackDir::playing({2, 1, 2}) + kLoop + kBackToOrder + "state\nframe\nstate\n" +
                         clickOrderCell(1) + "state\n" + kStart + "frame 2\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u);
  EXPECT_EQ(r.states[0]["screen"], 3);
  EXPECT_EQ(r.states[0]["sequenceCount"], 3);
  EXPECT_EQ(r.states[0]["registered"], nlohmann::json({0, 1}));
  EXPECT_EQ(r.states[0]["cellCount"], 2);
  EXPECT_EQ(r.states[1]["sequence"][109], 0) << "the order is not empty";
  EXPECT_EQ(r.states[2]["sequenceCount"], 4);
  const std::vector<int> order = {2, 1, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.states[3]["sequence"][i], order[i]) << i;
  EXPECT_EQ(r.states[3]["screen"], 4);
  EXPECT_EQ(r.states[3]["playState"], 0) << "Start sets the play state again";
}

TEST(Playback, StartOverResetsEverythingAndANewSheetWorks) {
  PlaybackDir d;
  // A second sheet, 60 × 40 in four 30 × 20 quarters.
  const std::uint32_t quarters[] = {0x112233, 0x445566, 0x778899, 0x3060F0};
  Pixels second = solidPixels(60, 40, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) second.argb[y * 60 + x] = 0xFF000000 | quarters[(y / 20) * 2 + x / 30];
  writePng(d.dir.file("second.png"), second);

  ReplayResult r = d.run(click(20, 10) + PlaybackDir::playing({2, 1}) + kLoop + kOutline + "state\n" + kStartOver +
                         "state\nframe\nshot drop.png\n" +
                         // The 60 × 40 sheet from scratch: view (290, 220)-(350, 260); cell 4 at (160, 240) shifted.
                         toOrderScreen("second.png", 60, 40, 2, 2) + "state\n" + click(165, 250) + kStart +
                         "frame 2\nstate\nshot played.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u);
  const nlohmann::json& before = r.states[0];
  EXPECT_EQ(before["lightBackground"], 1);
  EXPECT_EQ(before["noOutline"], 1);
  EXPECT_EQ(before["playState"], 1);

  const nlohmann::json& s = r.states[1];
  EXPECT_EQ(s["screen"], 0);
  EXPECT_EQ(s["subState"], 0);
  EXPECT_TRUE(s["sheet"].is_null());
  EXPECT_EQ(s["cellCount"], 0);
  EXPECT_TRUE(s["cellSize"].is_null());
  EXPECT_TRUE(s["registered"].empty());
  for (int slot = 0; slot < 110; ++slot) EXPECT_EQ(s["sequence"][slot], 0) << slot;
  EXPECT_EQ(s["sequenceCount"], 0);
  EXPECT_EQ(s["cols"], 1);
  EXPECT_EQ(s["rows"], 1);
  EXPECT_EQ(s["lightBackground"], 0);
  EXPECT_EQ(s["playState"], 0);
  EXPECT_EQ(s["noOutline"], 0);
  EXPECT_EQ(s["savedSetCount"], 0);
  EXPECT_EQ(s["writeResult"], 0);
  EXPECT_EQ(s["commentStep"], 0);
  EXPECT_EQ(s["chosenEntry"], 0);
  EXPECT_EQ(s["editing"], 0);
  EXPECT_EQ(s["activeField"], 0);

  // A black drop screen with its heading.
  Pixels drop = d.shot("drop.png");
  EXPECT_EQ(drop.rgb(320, 470), 0u);
  EXPECT_EQ(drop.rgb(600, 300), 0u);
  int white = 0;
  for (int y = 230; y < 246; ++y)
    for (int x = 0; x < 640; ++x) white += drop.rgb(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 100);

  const nlohmann::json& order = r.states[2];
  EXPECT_EQ(order["screen"], 3);
  EXPECT_EQ(order["sheet"]["name"], "second.png");
  EXPECT_EQ(order["cellCount"], 4);
  EXPECT_EQ(order["cellSize"], nlohmann::json({30, 20}));
  EXPECT_TRUE(order["registered"].empty());
  const nlohmann::json& played = r.states[3];
  EXPECT_EQ(played["screen"], 4);
  EXPECT_EQ(played["sequence"][0], 4);
  EXPECT_EQ(played["sequence"][1], 0);
  EXPECT_EQ(played["registered"], nlohmann::json({3}));
  EXPECT_EQ(d.shot("played.png").rgb(160, 240), quarters[3]);
}

// The knob moved during play: an index at or past the end ends the run there.
TEST(Playback, KnobMovedDuringPlayCanEndTheRun) {
  struct Case {
    const char* name;
    std::string start;
    int playState;
  };
  const Case cases[] = {{"once through", kPlay, 0}, {"looping", kLoop + kPlay, 3}};
  for (const Case& c : cases) {
    PlaybackDir d;
    // 40 frames in, the second cell shows; the knob taken to the right end: 1 frame per cell.
    ReplayResult r = d.run(PlaybackDir::playing({1, 2}) + c.start + "frame 40\nstate\n" +
                           "move 480 240\npress left\nframe\nmove 1000 240\nframe\nstate\nshot after.png\n");
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_EQ(r.states[0]["frameTick"], 40) << c.name;
    EXPECT_EQ(r.states[1]["sliderX"], 569) << c.name;
    EXPECT_EQ(r.states[1]["playState"], c.playState) << c.name;
    EXPECT_EQ(r.states[1]["frameTick"], 1) << c.name;
    EXPECT_EQ(d.shot("after.png").rgb(160, 240), kCell1) << c.name;
  }
}

// The result of a save stays under the panel, through a visit to OrderScreen,
// until the change-image button clears it.
TEST(Playback, SaveResultStaysUntilTheImageIsChanged) {
  PlaybackDir d;
  ReplayResult r = d.run(PlaybackDir::playing({1}) + kSave + "frame 2\ntap enter\nframe 2\nstate\nshot saved.png\n" +
                         kBackToOrder + kStart + "frame 2\nstate\nshot again.png\n" + kChangeImage + "state\n" +
                         kCentredBack + "frame\nstate\nshot cleared.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u);
  EXPECT_EQ(r.states[0]["screen"], 4);
  EXPECT_EQ(r.states[0]["writeResult"], 1);
  EXPECT_EQ(r.states[1]["screen"], 4);
  EXPECT_EQ(r.states[1]["writeResult"], 1);
  EXPECT_EQ(r.states[2]["writeResult"], 0);
  EXPECT_EQ(r.states[3]["screen"], 4);
  // "ファイル書き込み成功" in red, centred under the panel at y 450.
  const auto red = [&](const char* name) {
    Pixels shot = d.shot(name);
    int n = 0;
    for (int y = 450; y < 466; ++y)
      for (int x = 326; x < 636; ++x) n += shot.rgb(x, y) == 0xFF0000;
    return n;
  };
  EXPECT_GT(red("saved.png"), 50);
  EXPECT_GT(red("again.png"), 50);
  EXPECT_EQ(red("cleared.png"), 0);
}

}  // namespace
