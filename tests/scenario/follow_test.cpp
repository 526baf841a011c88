// Following the sheet's file (--follow): editors' ways of saving, reloads that
// keep the cell setup, files that cannot be taken, and the screens that take a
// reload. Driven through `kavrin --follow --replay` with the replay's own file
// changes (copy, rename, remove) between frames.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// Two 80 x 40 sheets of 4 x 2 cells of 20 x 20, each cell one colour of its own.
constexpr std::uint32_t kOld[8] = {0xC80000, 0x00C800, 0x0000C8, 0xC8C800, 0x00C8C8, 0xC800C8, 0x643200, 0x326496};
constexpr std::uint32_t kNew[8] = {0xFA780A, 0x0AFA78, 0x780AFA, 0x5A5A5A, 0x1E3C5A, 0xA0A01E, 0xDC145A, 0x0F960F};
const std::vector<int> kOrder = {3, 1, 8, 6};

Pixels sheetPixels(const std::uint32_t (&colours)[8], int width = 80, int height = 40) {
  Pixels p = solidPixels(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.argb[static_cast<size_t>(y) * width + x] = 0xFF000000 | colours[(y / 20 % 2) * 4 + x / 20 % 4];
  return p;
}

const std::string kLoop = click(480, 277);          // "  連続再生"
const std::string kPlay = click(403, 405);          // "再　生"
const std::string kChangeImage = click(160, 437);   // "この設定ままアニメ画像を変える"
const std::string kTransparent = click(60, 32);     // "透過色を指定する"
const std::string kCentredBack = click(320, 405);   // "前に戻る" of ReinsertScreen and TransparentScreen

// The played cell's middle on PlaybackScreen, and the red line's band.
constexpr int kCellX = 160, kCellY = 240;

// A folder with sheet.png (the old colours), new.png (the new ones), half.png
// (new.png cut short, as in the middle of a write), big.png (another size) and
// empty.png (0 bytes).
struct FollowDir {
  TempDir dir;
  FollowDir() {
    writePng(dir.file("sheet.png"), sheetPixels(kOld));
    writePng(dir.file("new.png"), sheetPixels(kNew));
    writePng(dir.file("big.png"), sheetPixels(kNew, 100, 40));
    const std::string whole = readFile(dir.file("new.png"));
    writeFile(dir.file("half.png"), whole.substr(0, whole.size() / 2));
    writeFile(dir.file("empty.png"), "");
  }
  ReplayResult run(const std::string& script) { return runReplayWith({"--follow"}, script, dir.path); }
  Pixels shot(const std::string& name) { return readPngFile(dir.file(name)); }
};

// While it lives, kavrin as the tests start it hears no saves
// (KAVRIN_FOLLOW_POLL=1): every change settles first, as on a system without a
// file watch.
struct SavesUnheard {
  SavesUnheard() { setenv("KAVRIN_FOLLOW_POLL", "1", 1); }
  ~SavesUnheard() { unsetenv("KAVRIN_FOLLOW_POLL"); }
  SavesUnheard(const SavesUnheard&) = delete;
  SavesUnheard& operator=(const SavesUnheard&) = delete;
};

std::string playing() { return toPlayback("sheet.png", 80, 40, 4, 2, kOrder) + kLoop + kPlay + "frame 3\nstate\n"; }

// One frame after another, each with its state and shot.
std::string watchFrames(int count, const std::string& prefix = "f") {
  std::string script;
  for (int k = 1; k <= count; ++k) script += "frame\nstate\nshot " + prefix + std::to_string(k) + ".png\n";
  return script;
}

// The cell PlaybackScreen drew in the frame that left this state (looping play).
int playedCell(const json& s) {
  const int framesPerCell = 60 - (s["sliderX"].get<int>() - s["sliderLeft"].get<int>()) / 3;
  return s["sequence"][(s["frameTick"].get<int>() - 1) / framesPerCell].get<int>();
}

int redPixelsOfTheLine(const Pixels& shot) {
  int red = 0;
  for (int y = 455; y < 480; ++y)
    for (int x = 0; x < 640; ++x) red += shot.rgb(x, y) == 0xFF0000;
  return red;
}

void expectSetupKept(const json& before, const json& after, const std::string& where) {
  for (const char* key : {"screen", "sequence", "sequenceCount", "registered", "transColor", "cols", "rows",
                          "playState", "sliderX", "cellCount", "cellSize", "viewLeft", "viewTop", "viewRight",
                          "viewBottom"}) {
    EXPECT_EQ(before[key], after[key]) << where << ": " << key;
  }
  EXPECT_EQ(before["sheet"]["name"], after["sheet"]["name"]) << where;
  EXPECT_EQ(before["sheet"]["sizeX"], after["sheet"]["sizeX"]) << where;
}

// The ways editors save, each checked frame by frame after its last change:
// taken between frame `earliest` and frame `latest` after it, with the setup,
// the playback and (on screen) the colours of the file taken so far.
void expectEveryWayOfSavingTaken(int earliest, int latest) {
  struct Way {
    const char* name;
    std::string change;  // ends with the last change, between two frames
  };
  const Way ways[] = {
      {"rewritten in place", "copy new.png sheet.png\n"},
      {"written to a temporary file and renamed over it", "copy new.png sheet.tmp\nrename sheet.tmp sheet.png\n"},
      {"deleted and made again", "remove sheet.png\nframe 3\ncopy new.png sheet.png\n"},
      {"written in two pieces a few frames apart", "copy half.png sheet.png\nframe 4\ncopy new.png sheet.png\n"},
  };
  for (const Way& way : ways) {
    FollowDir d;
    ReplayResult r = d.run(playing() + way.change + watchFrames(14));
    ASSERT_EQ(r.exitCode, 0) << way.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 15u) << way.name;
    const json& before = r.states[0];
    EXPECT_EQ(before["playState"], 3) << way.name;
    EXPECT_EQ(before["follow"]["reloads"], 0) << way.name;
    int reloadedAt = 0;
    int lastTick = -1;
    for (int k = 1; k <= 14; ++k) {
      const json& s = r.states[k];
      const std::string where = std::string(way.name) + ", frame " + std::to_string(k) + " after the change";
      const int reloads = s["follow"]["reloads"];
      if (reloads == 1 && reloadedAt == 0) reloadedAt = k;
      EXPECT_EQ(s["follow"]["pending"], reloads == 0) << where;
      EXPECT_EQ(s["follow"]["message"], 0) << where;
      expectSetupKept(before, s, where);
      // Playback went on counting through the reload.
      const int tick = s["frameTick"];
      if (lastTick >= 0) {
        EXPECT_TRUE(tick == lastTick + 1 || tick == 1) << where << ": " << lastTick << " " << tick;
      }
      lastTick = tick;
      // The cell the order plays now, in the old colours until the reload, in the new ones after.
      const int cell = playedCell(s);
      const std::uint32_t expected = (reloads == 0 ? kOld : kNew)[cell - 1];
      EXPECT_EQ(d.shot("f" + std::to_string(k) + ".png").rgb(kCellX, kCellY), expected) << where << ", cell " << cell;
    }
    EXPECT_GE(reloadedAt, earliest) << way.name << ": taken too early";
    EXPECT_LE(reloadedAt, latest) << way.name << ": taken too late (0: never)";
    EXPECT_EQ(r.states.back()["follow"]["reloads"], 1) << way.name;
    EXPECT_EQ(r.states.back()["follow"]["path"], d.dir.file("sheet.png")) << way.name;
  }
}

// The writer's close, or the move onto the name, is heard: the file is read at
// the next frame, with no wait for it to settle.
TEST(Follow, EveryWayOfSavingIsTakenAtTheNextFrame) { expectEveryWayOfSavingTaken(1, 1); }

// Unheard, as on a system without a file watch: taken once the file has stayed
// the same for 10 frames.
TEST(Follow, EveryWayOfSavingReloadsWithTheSetupKept) {
  SavesUnheard unheard;
  expectEveryWayOfSavingTaken(10, 12);
}

// A missing file and a cut one are reported only once they have stayed so for
// 10 frames (an editor may be between a removal and a write, or between two
// writes); the next good file is taken as soon as it is complete.
TEST(Follow, MissingAndCutFilesAreReportedOnlyOnceSettled) {
  struct Case {
    const char* name;
    std::string change;
    int message;
  };
  const Case cases[] = {
      {"removed", "remove sheet.png\n", 3},
      {"cut short", "copy half.png sheet.png\n", 2},
  };
  struct Mode {
    const char* name;
    bool heard;
    int takenWithin;  // frames from the good file to its reload
  };
  const Mode modes[] = {{"saves heard", true, 1}, {"saves unheard", false, 12}};
  for (const Mode& mode : modes) {
    std::optional<SavesUnheard> unheard;
    if (!mode.heard) unheard.emplace();
    for (const Case& c : cases) {
      const std::string name = std::string(mode.name) + ", " + c.name;
      FollowDir d;
      std::string script = playing() + c.change;
      for (int k = 1; k <= 12; ++k) script += "frame\nstate\n";
      script += "copy new.png sheet.png\n";
      for (int k = 1; k <= mode.takenWithin; ++k) script += "frame\n";
      script += "state\nshot taken.png\n";
      ReplayResult r = d.run(script);
      ASSERT_EQ(r.exitCode, 0) << name << r.stderrText;
      ASSERT_EQ(r.states.size(), 14u) << name;
      for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(r.states[k]["follow"]["message"], 0) << name << ", frame " << k;
        EXPECT_EQ(r.states[k]["follow"]["pending"], true) << name << ", frame " << k;
      }
      EXPECT_EQ(r.states[12]["follow"]["message"], c.message) << name;
      for (int k = 1; k <= 12; ++k) EXPECT_EQ(r.states[k]["follow"]["reloads"], 0) << name << ", frame " << k;
      const json& taken = r.states[13];
      EXPECT_EQ(taken["follow"]["reloads"], 1) << name;
      EXPECT_EQ(taken["follow"]["message"], 0) << name;
      EXPECT_EQ(d.shot("taken.png").rgb(kCellX, kCellY), kNew[playedCell(taken) - 1]) << name;
    }
  }
}

TEST(Follow, FilesThatCannotBeTakenLeaveTheOldSheetAndSayWhy) {
  struct Case {
    const char* name;
    std::string change;
    int message;
    std::string recover;  // makes sheet.png the new sheet again
  };
  const std::string replaceWithNew = "remove sheet.png\ncopy new.png sheet.png\n";
  const Case cases[] = {
      {"a folder", "remove sheet.png\nrename folder.png sheet.png\n", 2, replaceWithNew},
      {"a named pipe", "remove sheet.png\nrename pipe.png sheet.png\n", 2, replaceWithNew},
      {"an empty file", "copy empty.png sheet.png\n", 2, "copy new.png sheet.png\n"},
      {"a PNG cut short", "copy half.png sheet.png\n", 2, "copy new.png sheet.png\n"},
      {"another size", "copy big.png sheet.png\n", 1, "copy new.png sheet.png\n"},
      {"no file", "remove sheet.png\n", 3, "copy new.png sheet.png\n"},
  };
  for (const Case& c : cases) {
    FollowDir d;
    std::filesystem::create_directory(d.dir.file("folder.png"));
    ASSERT_EQ(mkfifo(d.dir.file("pipe.png").c_str(), 0600), 0);
    // At rest PlaybackScreen shows the order's first cell, 3.
    const std::string script = toPlayback("sheet.png", 80, 40, 4, 2, kOrder) + "state\n" + c.change +
                               "frame 12\nstate\nshot refused.png\n" + c.recover + "frame 12\nstate\nshot taken.png\n";
    ReplayResult r = d.run(script);
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 3u) << c.name;
    const json& refused = r.states[1];
    expectSetupKept(r.states[0], refused, c.name);
    EXPECT_EQ(refused["errorState"], 0) << c.name;
    EXPECT_EQ(refused["follow"]["message"], c.message) << c.name;
    EXPECT_EQ(refused["follow"]["reloads"], 0) << c.name;
    EXPECT_EQ(refused["follow"]["pending"], false) << c.name << ": tried once, until the next change";
    Pixels refusedShot = d.shot("refused.png");
    EXPECT_EQ(refusedShot.rgb(kCellX, kCellY), kOld[2]) << c.name;
    EXPECT_GT(redPixelsOfTheLine(refusedShot), 100) << c.name << ": the red line";

    const json& taken = r.states[2];
    expectSetupKept(r.states[0], taken, c.name);
    EXPECT_EQ(taken["follow"]["message"], 0) << c.name;
    EXPECT_EQ(taken["follow"]["reloads"], 1) << c.name;
    Pixels takenShot = d.shot("taken.png");
    EXPECT_EQ(takenShot.rgb(kCellX, kCellY), kNew[2]) << c.name;
    EXPECT_EQ(redPixelsOfTheLine(takenShot), 0) << c.name;
  }
}

TEST(Follow, TheLineGoesWithTheScreenAndTheNewSizeIsShown) {
  FollowDir d;
  ReplayResult r = d.run(toPlayback("sheet.png", 80, 40, 4, 2, kOrder) + "copy big.png sheet.png\nframe 12\nstate\n" +
                         kTransparent + "state\nshot transparent.png\n" + kCentredBack + "frame\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["follow"]["message"], 1);
  EXPECT_EQ(r.states[1]["screen"], 8);
  EXPECT_EQ(r.states[1]["follow"]["message"], 0);
  EXPECT_EQ(redPixelsOfTheLine(d.shot("transparent.png")), 0);
  // Back on PlaybackScreen the file is unchanged since it was tried: no new line.
  EXPECT_EQ(r.states[2]["screen"], 4);
  EXPECT_EQ(r.states[2]["follow"]["message"], 0);
  EXPECT_EQ(r.states[2]["follow"]["reloads"], 0);
}

TEST(Follow, UncutSheetTakesAnyImageAndIsFittedAgain) {
  struct Case {
    const char* name;
    std::string steps;  // from a drop of sheet.png
    int screen;
  };
  const Case cases[] = {
      {"ConfirmScreen", "frame 2\n", 1},
      {"SplitScreen", "frame 2\n" + click(260, 385) + "frame\n", 2},
  };
  for (const Case& c : cases) {
    FollowDir d;
    ReplayResult r = d.run("drop sheet.png\n" + c.steps + "copy big.png sheet.png\nframe 12\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u);
    const json& s = r.states[0];
    EXPECT_EQ(s["screen"], c.screen) << c.name;
    EXPECT_EQ(s["follow"]["reloads"], 1) << c.name;
    EXPECT_EQ(s["sheet"]["sizeX"], 100) << c.name;
    EXPECT_EQ(s["sheet"]["name"], "sheet.png") << c.name;
    const View v = viewFor(100, 40);
    EXPECT_EQ(json({s["viewLeft"], s["viewTop"], s["viewRight"], s["viewBottom"]}),
              json({v.left, v.top, v.right, v.bottom}))
        << c.name;
  }
}

TEST(Follow, OtherScreensWaitAndThenTakeTheNewestContent) {
  FollowDir d;
  writePng(d.dir.file("newest.png"), sheetPixels(kOld));  // the old colours again, a new file
  ReplayResult r = d.run(toPlayback("sheet.png", 80, 40, 4, 2, kOrder) + kChangeImage +
                         "copy big.png sheet.png\nframe 5\ncopy new.png sheet.png\nframe 15\nstate\n" + kCentredBack +
                         "frame\nstate\nframe\nshot back.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 5);
  EXPECT_EQ(r.states[0]["follow"]["reloads"], 0);
  EXPECT_EQ(r.states[0]["follow"]["pending"], true);
  EXPECT_EQ(r.states[1]["screen"], 4);
  EXPECT_EQ(r.states[1]["follow"]["reloads"], 1);
  EXPECT_EQ(r.states[1]["follow"]["message"], 0);
  EXPECT_EQ(d.shot("back.png").rgb(kCellX, kCellY), kNew[2]);
}

TEST(Follow, ASheetDroppedLaterIsFollowedInstead) {
  FollowDir d;
  writePng(d.dir.file("other.png"), sheetPixels(kOld));
  ReplayResult r = d.run(toPlayback("sheet.png", 80, 40, 4, 2, kOrder) + kChangeImage +
                         "drop other.png\nframe\nframe\nstate\ncopy new.png sheet.png\nframe 12\nstate\n" +
                         "copy new.png other.png\nframe 12\nstate\nshot other.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["screen"], 4);
  EXPECT_EQ(r.states[0]["follow"]["path"], d.dir.file("other.png"));
  EXPECT_EQ(r.states[1]["follow"]["reloads"], 0) << "the file of the sheet before is no longer followed";
  EXPECT_EQ(r.states[2]["follow"]["reloads"], 1);
  EXPECT_EQ(r.states[2]["registered"], json({0, 2, 5, 7}));
  EXPECT_EQ(d.shot("other.png").rgb(kCellX, kCellY), kNew[2]);
}

TEST(Follow, PathWithSpacesAndJapaneseIsFollowed) {
  FollowDir d;
  std::filesystem::create_directory(d.dir.path / "描いた 絵");
  writePng(d.dir.file("描いた 絵/歩く 猫.png"), sheetPixels(kOld));
  const std::string quoted = "\"描いた 絵/歩く 猫.png\"";
  ReplayResult r = d.run(toPlayback(quoted, 80, 40, 4, 2, kOrder) + "copy new.png " + quoted +
                         "\nframe 12\nstate\nshot japanese.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_EQ(r.states[0]["sheet"]["name"], "歩く 猫.png");
  EXPECT_EQ(r.states[0]["follow"]["path"], d.dir.file("描いた 絵/歩く 猫.png"));
  EXPECT_EQ(r.states[0]["follow"]["reloads"], 1);
  EXPECT_EQ(d.shot("japanese.png").rgb(kCellX, kCellY), kNew[2]);
}

// A folder named in Latin-1, as an older system or a copied archive leaves it:
// its bytes are no UTF-8, and the state still reads as JSON, each bad byte one
// replacement character, and the file is still followed.
TEST(Follow, PathBytesThatAreNotUtf8StillDumpTheState) {
  FollowDir d;
  const std::string latin1 = "caf\xE9";
  std::filesystem::create_directory(d.dir.path / latin1);
  writePng(d.dir.file(latin1 + "/sheet.png"), sheetPixels(kOld));
  const std::string sheet = latin1 + "/sheet.png";
  ReplayResult r = d.run(toPlayback(sheet, 80, 40, 4, 2, kOrder) + "state\ncopy new.png " + sheet +
                         "\nframe 12\nstate\nshot latin1.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u) << r.stderrText;
  EXPECT_EQ(r.states[0]["follow"]["path"], d.dir.file("caf\uFFFD/sheet.png"));
  EXPECT_EQ(r.states[1]["follow"]["reloads"], 1);
  EXPECT_EQ(d.shot("latin1.png").rgb(kCellX, kCellY), kNew[2]);
}

TEST(Follow, WithoutFollowNothingIsWatched) {
  FollowDir d;
  ReplayResult r = runReplay(toPlayback("sheet.png", 80, 40, 4, 2, kOrder) +
                                 "copy new.png sheet.png\nframe 12\nstate\nshot unchanged.png\n",
                             d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 1u);
  EXPECT_TRUE(r.states[0]["follow"].is_null());
  EXPECT_EQ(d.shot("unchanged.png").rgb(kCellX, kCellY), kOld[2]);
}

TEST(Follow, ReloadWithoutMemoryKeepsTheOldSheet) {
  FollowDir d;
  // The sheet's record is made once for the first drop; the reload's fails.
  FailingCalloc failing(1, sizeof(ImageEntry), 1);
  ReplayResult r = d.run(toPlayback("sheet.png", 80, 40, 4, 2, kOrder) + "state\ncopy new.png sheet.png\nframe 11\n" +
                         "state\ntap enter\nstate\nshot kept.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[1]["errorState"], 2);
  EXPECT_EQ(r.states[2]["errorState"], 0);
  EXPECT_EQ(r.states[2]["follow"]["reloads"], 0);
  expectSetupKept(r.states[0], r.states[2], "after the banner");
  EXPECT_EQ(d.shot("kept.png").rgb(kCellX, kCellY), kOld[2]);
}

// A system that refuses the program any new thread (the user's limit of
// processes reached, no memory): the reload is decoded in the frame, and the
// old sheet of 2048 x 2048, whose block is given back apart where a thread can
// be had, is freed in the frame too.
TEST(Follow, WithoutThreadsReloadsAreDoneInTheFrame) {
  TempDir dir;
  writePng(dir.file("sheet.png"), solidPixels(2048, 2048, 0xFFC80000));
  writePng(dir.file("new.png"), solidPixels(2048, 2048, 0xFF0000C8));
  writePng(dir.file("newer.png"), solidPixels(2048, 2048, 0xFF00C800));
  PreloadedLibrary refusing(KAVRIN_REFUSE_THREADS_LIBRARY);
  std::vector<std::unique_ptr<ScopedEnv>> settings;
  for (const auto& [name, value] : refusing.environment()) {
    settings.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.c_str()));
  }
  ReplayResult r = runReplayWith({"--follow"},
                                 "drop sheet.png\nframe 3\ncopy new.png sheet.png\nframe\nstate\n"
                                 "copy newer.png sheet.png\nframe\nstate\n",
                                 dir.path);
  const std::string said = std::filesystem::exists(refusing.marker) ? readFile(refusing.marker) : "";
  EXPECT_EQ(refusing.whyNoEffect(true), "");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 2u) << r.stderrText;
  EXPECT_EQ(r.states[0]["screen"], ConfirmScreen);
  EXPECT_EQ(r.states[0]["follow"]["reloads"], 1);
  EXPECT_EQ(r.states[1]["follow"]["reloads"], 2);
  // Two decodes, and at least the first sheet's block given back.
  size_t refusals = 0;
  for (size_t at = said.find("fault"); at != std::string::npos; at = said.find("fault", at + 1)) ++refusals;
  EXPECT_GE(refusals, 3u) << said;
}

TEST(Follow, ReplayFileCommandsRefuseWhatTheyCannotDo) {
  TempDir dir;
  for (const char* line : {"copy missing.png x.png", "rename missing.png x.png", "remove missing.png", "copy a",
                           "rename a", "remove", "remove a b"}) {
    ReplayResult r = runReplay(std::string(line) + "\n", dir.path);
    EXPECT_EQ(r.exitCode, 2) << line;
    EXPECT_NE(r.stderrText.find("line 1"), std::string::npos) << line << r.stderrText;
  }
}

}  // namespace
