// `kavrin --export OUT.json`: the atlas read back with nlohmann-json and
// checked against the cells the program cuts; setups saved through the
// screens; the problems and usage errors of the atlas form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The size is chosen so that a 3x4 cut leaves a remainder (33 x 7 cells, 1 column and 2 rows over)
// while 4x3 (25 x 10) and 2x3 (50 x 10) divide exactly. The hand-written list entries below spell
// 100 and 30 out as text, so a change here has to be made there too.
constexpr int kSheetW = 100, kSheetH = 30;
const char* const kList = "Kavrin~animation_mode~.txt";

// An opaque sheet whose every pixel differs from its neighbours.
Pixels makeSheet() {
  Pixels sheet = solidPixels(kSheetW, kSheetH, 0);
  // Red reaches 2 x 99 = 198 and green 8 x 29 = 232, so both stay within a byte and neither spills
  // into the channel above it.
  for (int y = 0; y < kSheetH; ++y)
    for (int x = 0; x < kSheetW; ++x)
      sheet.argb[y * kSheetW + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 2) << 16 | (y * 8) << 8 | 0x40;
  return sheet;
}

nlohmann::json readJson(const std::string& path) {
  std::ifstream in(path);
  // Parsing without exceptions turns a missing or malformed file into a discarded value, for which
  // is_object() is false. A caller that tests is_object() first therefore gets a plain test
  // failure instead of a throw.
  return nlohmann::json::parse(in, nullptr, false);
}

// The rectangle the split screen cuts for cell n (from 1): the sheet divided
// by the counts, the remainder left off at the right and the bottom.
nlohmann::json cellRect(int cols, int rows, int n) {
  const int w = kSheetW / cols, h = kSheetH / rows;
  // Cells count from 1, hence n - 1. In a 4x3 cut cell 12 gives 11 % 4 = 3 and 11 / 4 = 2, so it
  // starts at (75, 20).
  return {{"x", (n - 1) % cols * w}, {"y", (n - 1) / cols * h}, {"w", w}, {"h", h}};
}

// Every animation's frames: their rectangles, durations adding up to
// round(entries x N x 1000 / 60), the tags covering exactly its frames.
struct Expected {
  std::string name;
  int cols, rows;
  // Cell numbers from 1 in play order. Each entry stands for a frame of its own, so a repeated
  // cell appears as several frames with one rectangle.
  std::vector<int> order;
};

// For animations that play forward without holds: every entry is expected to last framesPerCell
// ticks of 1/60 s.
void expectAnimations(const nlohmann::json& atlas, const std::vector<Expected>& animations, int framesPerCell) {
  ASSERT_TRUE(atlas.is_object());
  const nlohmann::json& tags = atlas["meta"]["frameTags"];
  ASSERT_EQ(tags.size(), animations.size());
  ASSERT_EQ(atlas["animations"].size(), animations.size());
  // Runs on across the animations instead of restarting: after a setup of three entries (keys 0 to
  // 2) the next one begins at key 3. A tag's "to" is inclusive, hence the - 1 below.
  int number = 0;
  for (size_t a = 0; a < animations.size(); ++a) {
    const std::string& name = animations[a].name;
    const std::vector<int>& order = animations[a].order;
    SCOPED_TRACE(name);
    EXPECT_EQ(tags[a]["name"], name);
    EXPECT_EQ(tags[a]["from"], number);
    EXPECT_EQ(tags[a]["to"], number + static_cast<int>(order.size()) - 1);
    EXPECT_EQ(tags[a]["direction"], "forward");
    // The map is keyed by name, so two animations sharing a name would collapse into one and the
    // size check above would fail.
    const nlohmann::json& keys = atlas["animations"][name];
    ASSERT_EQ(keys.size(), order.size());
    int total = 0;
    for (size_t i = 0; i < order.size(); ++i, ++number) {
      const std::string key = std::to_string(number);
      EXPECT_EQ(keys[i], key);
      const nlohmann::json& frame = atlas["frames"][key];
      EXPECT_EQ(frame["frame"], cellRect(animations[a].cols, animations[a].rows, order[i])) << "frame " << key;
      EXPECT_EQ(frame["sourceSize"]["w"], frame["frame"]["w"]);
      EXPECT_EQ(frame["sourceSize"]["h"], frame["frame"]["h"]);
      EXPECT_EQ(frame["rotated"], false);
      EXPECT_EQ(frame["trimmed"], false);
      total += frame["duration"].get<int>();
    }
    // The sum is compared rather than each duration, since a cell's time need not be whole
    // milliseconds: 7 frames are 116 2/3 ms, and two such entries must total 233. Dividing by 60.0
    // keeps the fraction for lround.
    EXPECT_EQ(total, std::lround(order.size() * framesPerCell * 1000 / 60.0));
  }
  // By now number is the count of all entries, so a frame that no tag covers shows up here.
  EXPECT_EQ(atlas["frames"].size(), static_cast<size_t>(number));
  // The size is that of the whole sheet, including the strip at the right and bottom that no cell
  // uses.
  EXPECT_EQ(atlas["meta"]["size"], (nlohmann::json{{"w", kSheetW}, {"h", kSheetH}}));
  EXPECT_EQ(atlas["meta"]["format"], "RGBA8888");
}

// A temporary folder holding walk.png, made afresh for each run so that no output or list carries
// over. Exports are given that folder, and the tests name their files relative to it.
struct AtlasDir {
  TempDir dir;
  AtlasDir() { writePng(dir.file("walk.png"), makeSheet()); }
  int run(const std::vector<std::string>& args, std::string* err = nullptr) const {
    return runExport(args, dir.path, err);
  }
};

TEST(AtlasExport, GridWithRemaindersNamesTheProgramsCellsInPlayOrder) {
  AtlasDir d;
  std::string err;
  ASSERT_EQ(d.run({"walk.json", "walk.png", "--grid", "3x4", "--order", "1,2,2,3"}, &err), 0) << err;
  const nlohmann::json atlas = readJson(d.dir.file("walk.json"));
  // No --frames-per-cell was passed, so 30 is the default being checked: 500 ms an entry, 2000 ms
  // in all.
  expectAnimations(atlas, {{"walk", 3, 4, {1, 2, 2, 3}}}, 30);
  EXPECT_EQ(atlas["frames"]["1"]["frame"], atlas["frames"]["2"]["frame"]);
  // Spelled out in numbers as a check independent of cellRect: 100 / 3 = 33 and 30 / 4 = 7.
  EXPECT_EQ(atlas["frames"]["0"]["frame"], (nlohmann::json{{"x", 0}, {"y", 0}, {"w", 33}, {"h", 7}}));
  EXPECT_EQ(atlas["meta"]["image"], "walk.png");
  EXPECT_FALSE(atlas["meta"]["frameTags"][0].contains("repeat"));
}

TEST(AtlasExport, ImagePathIsFromTheAtlasFolderAndOnceRepeatsOnce) {
  AtlasDir d;
  fs::create_directories(d.dir.file("sheets"));
  fs::create_directories(d.dir.file("atlases"));
  fs::rename(d.dir.file("walk.png"), d.dir.file("sheets/walk.png"));
  std::string err;
  // The order starts with the last cell, so an export that sorted its cells would fail.
  ASSERT_EQ(d.run({"atlases/walk.json", "sheets/walk.png", "--grid", "4x3", "--order", "12,1", "--name", "走る",
                   "--frames-per-cell", "7", "--once"},
                  &err),
            0)
      << err;
  const nlohmann::json atlas = readJson(d.dir.file("atlases/walk.json"));
  expectAnimations(atlas, {{"走る", 4, 3, {12, 1}}}, 7);
  // The arguments are relative to the working folder, but the image path must lead from atlases/
  // back to the sheet.
  EXPECT_EQ(atlas["meta"]["image"], "../sheets/walk.png");
  EXPECT_EQ(atlas["meta"]["frameTags"][0]["repeat"], "1");
}

// Holds lengthen their entries' durations; a ping-pong tag says so and the
// animations map plays the frames there and back, its ends once; a saved
// setup carries its own. Order 1 2 3 4, entry 3 held x2, ping-pong, at 6
// frames a cell: 1 2 3 3 4 3 3 2 in ticks of 6.
TEST(AtlasExport, HoldsAndPingPongGiveDurationsDirectionAndTheWayBack) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::vector<int> durations;
    std::string direction;
    std::vector<std::string> keys;
  };
  // At 6 frames a cell an entry lasts 100 ms times its hold. Durations list each stored frame
  // once, while keys also spell out the way back without repeating either end: 0 1 2 3, then 2 1.
  // A single entry has no way back, so its direction stays "forward".
  const Case cases[] = {
      {"--order with a hold, --pingpong", {"--grid", "4x3", "--order", "1,2,3:2,4", "--pingpong"},
       {100, 100, 200, 100}, "pingpong", {"0", "1", "2", "3", "2", "1"}},
      {"--order with holds alone", {"--grid", "4x3", "--order", "1:9,2,3:2"}, {900, 100, 200}, "forward",
       {"0", "1", "2"}},
      {"--pingpong with one entry", {"--grid", "4x3", "--order", "5", "--pingpong"}, {100}, "forward", {"0"}},
      {"a saved setup's", {"--setup", "1"}, {100, 300, 100}, "pingpong", {"0", "1", "2", "1"}},
  };
  for (const Case& c : cases) {
    AtlasDir d;
    // Written for every case, though just the last one asks for it. The entry is a 4x3 cut with
    // holds 1, 3 and 1 for cells 8, 1 and 2, which gives 100, 300 and 100 ms.
    writeFile(d.dir.file(kList), "<-><->\n1\n<-><->\nwalk.png\n100\n30\n4\n3 hold 1 3 1 pingpong\n" +
                                     sequenceLine({8, 1, 2}) + "\n1 1 0 0 0 0 0 1 0 0 0 0\nNo Comment\n");
    std::vector<std::string> args = {"walk.json", "walk.png", "--frames-per-cell", "6"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string err;
    ASSERT_EQ(d.run(args, &err), 0) << c.what << ": " << err;
    const nlohmann::json atlas = readJson(d.dir.file("walk.json"));
    ASSERT_TRUE(atlas.is_object()) << c.what;
    std::vector<int> durations;
    // The library iterates an object's keys in string order, which matches play order for single
    // digits. A case with more than ten frames would break this, as "10" sorts before "2".
    for (const auto& frame : atlas["frames"]) durations.push_back(frame["duration"]);
    EXPECT_EQ(durations, c.durations) << c.what;
    const nlohmann::json& tag = atlas["meta"]["frameTags"][0];
    EXPECT_EQ(tag["direction"], c.direction) << c.what;
    // The tag spans the stored frames, not the way back: the first case ends at 3 although its
    // animation lists six keys.
    EXPECT_EQ(tag["to"], static_cast<int>(c.durations.size()) - 1) << c.what;
    ASSERT_EQ(atlas["animations"].size(), 1u) << c.what;
    EXPECT_EQ(atlas["animations"].begin().value(), nlohmann::json(c.keys)) << c.what;
  }
}

// Two setups saved through the screens, the first with a comment; the list
// shows the newest first, and so does the atlas.
TEST(AtlasExport, AllSetupsSavedThroughTheScreensNewestFirst) {
  AtlasDir d;
  const std::string script = toPlayback("walk.png", kSheetW, kSheetH, 3, 4, {1, 2, 2, 3}) + saveSetup("歩く") +
                             startOver() + toPlayback("walk.png", kSheetW, kSheetH, 2, 3, {6, 5, 4}) +
                             saveSetup("") + "state\n";
  const ReplayResult r = runReplay(script, d.dir.path);
  // The script's one "state" step comes last, so getting its state back shows that the replay
  // reached the end.
  ASSERT_EQ(r.states.size(), 1u) << r.stderrText;
  std::string err;
  // The export does not create a missing folder. The same command must succeed once out/ exists.
  ASSERT_EQ(d.run({"out/all.json", "walk.png", "--all-setups"}, &err), 1) << "no folder out/: " << err;
  fs::create_directories(d.dir.file("out"));
  ASSERT_EQ(d.run({"out/all.json", "walk.png", "--all-setups"}, &err), 0) << err;
  const nlohmann::json atlas = readJson(d.dir.file("out/all.json"));
  // The setup saved last is entry 1 of the list, and having no comment it is named after that
  // place.
  expectAnimations(atlas, {{"setup 1", 2, 3, {6, 5, 4}}, {"歩く", 3, 4, {1, 2, 2, 3}}}, 30);
  EXPECT_EQ(atlas["meta"]["image"], "../walk.png");
}

// Entries for another size are left out and counted in one note; two setups
// of one comment are told apart by a number.
TEST(AtlasExport, AllSetupsSkipsOtherSizesInOneNoteAndNumbersRepeatedNames) {
  // Every entry is cut 3x4; the width decides whether it fits the sheet.
  const auto entry = [](int width, const std::vector<int>& order, const std::string& comment) {
    return "<-><->\nwalk.png\n" + std::to_string(width) + "\n30\n3\n4\n" + sequenceLine(order) +
           "\n1 1 0 0 0 0 0 0 0 0 0 0\n" + comment + "\n";
  };
  AtlasDir d;
  writeFile(d.dir.file(kList), "<-><->\n3\n" + entry(100, {3, 2}, "run") + entry(64, {1}, "run") +
                                   entry(100, {4, 5, 6}, "run"));
  std::string err;
  ASSERT_EQ(d.run({"all.json", "walk.png", "--all-setups", "--frames-per-cell", "3"}, &err), 0) << err;
  EXPECT_EQ(err, "kavrin: note: 1 of 3 saved setups skipped: not for a 100x30 sheet\n");
  // The skipped 64-wide entry is also called "run" but uses up no number, so the third entry
  // becomes "run (2)" and not "run (3)".
  expectAnimations(readJson(d.dir.file("all.json")), {{"run", 3, 4, {3, 2}}, {"run (2)", 3, 4, {4, 5, 6}}}, 3);
}

// Problems with the input or output: exit 1, one line, nothing at OUT. Usage
// errors: exit 2 and the usage.
TEST(AtlasExport, BadInputs) {
  const std::string entry = "<-><->\nwalk.png\n100\n30\n3\n4\n" + sequenceLine({1, 2}) +
                            "\n1 1 0 0 0 0 0 0 0 0 0 0\nNo Comment\n";
  const std::string otherSize = "<-><->\nwalk.png\n64\n30\n3\n4\n" + sequenceLine({1, 2}) +
                                "\n1 1 0 0 0 0 0 0 0 0 0 0\nNo Comment\n";
  // A 3x4 cut has 12 cells, so 13 is out of range. Unlike an entry for another size, a damaged one
  // makes --all-setups fail as a whole.
  const std::string damaged = "<-><->\nwalk.png\n100\n30\n3\n4\n" + sequenceLine({1, 13}) +
                              "\n1 1 0 0 0 0 0 0 0 0 0 0\nNo Comment\n";
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string list;
    int exit;
    // A piece of text that the error output must contain.
    std::string message;
  };
  // The cases expecting exit 2 have no list file, even those with --setup 1, so the usage error
  // has to win over the missing list.
  const Case cases[] = {
      {"damaged list", {"a.json", "walk.png", "--setup", "1"}, "<-><->\n1\n<-><->\nwalk.png\n100\n", 1, "damaged"},
      {"one damaged entry under --all-setups", {"a.json", "walk.png", "--all-setups"},
       "<-><->\n2\n" + entry + damaged, 1, "entry 2 is damaged"},
      {"--setup past the list", {"a.json", "walk.png", "--setup", "3"}, "<-><->\n1\n" + entry, 1,
       "entry 3 is missing"},
      {"setup of another size", {"a.json", "walk.png", "--setup", "1"}, "<-><->\n1\n" + otherSize, 1,
       "is for a 64x30 sheet"},
      {"no setup of the sheet's size", {"a.json", "walk.png", "--all-setups"},
       "<-><->\n2\n" + otherSize + otherSize, 1, "no saved setup is for a 100x30 sheet (2 saved)"},
      {"undecodable sheet", {"a.json", "fake.png", "--grid", "3x4", "--order", "1"}, "", 1, "fake.png"},
      {"unwritable OUT", {"no/such/a.json", "walk.png", "--grid", "3x4", "--order", "1"}, "", 1, "no/such/a.json"},
      {"--transparent", {"a.json", "walk.png", "--setup", "1", "--transparent", "1,2,3"}, "", 2, "--transparent"},
      {"--background", {"a.json", "walk.png", "--setup", "1", "--background", "none"}, "", 2, "--background"},
      {"--scale", {"a.json", "walk.png", "--setup", "1", "--scale", "2"}, "", 2, "--scale"},
      {"--all-setups with a GIF", {"a.gif", "walk.png", "--all-setups"}, "", 2, "--all-setups"},
      {"--name with a GIF", {"a.gif", "walk.png", "--setup", "1", "--name", "x"}, "", 2, "--name"},
      {"--name with --all-setups", {"a.json", "walk.png", "--all-setups", "--name", "x"}, "", 2, "--name"},
      {"--all-setups with --setup", {"a.json", "walk.png", "--all-setups", "--setup", "1"}, "", 2, "exclude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AtlasDir d;
    // An empty list text means that no list file is made at all.
    if (!c.list.empty()) writeFile(d.dir.file(kList), c.list);
    writeFile(d.dir.file("fake.png"), "not a picture");
    std::string err;
    EXPECT_EQ(d.run(c.args, &err), c.exit) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (c.exit == 1) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_NE(err.find("usage: kavrin --export"), std::string::npos) << err;
    }
    // The whole folder is compared, so a partial or temporary file left by a failed export is
    // caught as well as OUT itself. The list is taken out first because not every case has one.
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(d.dir.path)) left.insert(e.path().filename().string());
    left.erase(kList);
    EXPECT_EQ(left, (std::set<std::string>{"walk.png", "fake.png"}));
  }
}

}  // namespace
