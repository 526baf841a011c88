// `kavrin --export OUT.tres`: Godot's SpriteFrames read back by a reader
// written to the engine's text resource format (support/godot_text_resource)
// and checked against the cells the program cuts; the PNG beside it read with
// libpng; setups saved through the screens; the problems and usage errors of
// the .tres form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/godot_text_resource.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSheetW = 100, kSheetH = 30;
const char* const kList = "Kavrin~animation_mode~.txt";
constexpr std::uint32_t kKey = 0xFF00FF;  // the picked transparent colour's pixels

// An opaque sheet whose every pixel differs from its neighbours; a strip of
// the key colour along the top row.
Pixels makeSheet() {
  Pixels sheet = solidPixels(kSheetW, kSheetH, 0);
  for (int y = 0; y < kSheetH; ++y)
    for (int x = 0; x < kSheetW; ++x)
      sheet.argb[y * kSheetW + x] = y == 0 ? 0xFF000000u | kKey
                                           : 0xFF000000u | static_cast<std::uint32_t>(x * 2) << 16 | (y * 8) << 8 | 0x40;
  return sheet;
}

GodotReadFrames readResource(const std::string& path) {
  GodotReadFrames frames;
  std::string problem;
  EXPECT_TRUE(readGodotSpriteFrames(readFile(path), frames, problem)) << problem << "\n" << readFile(path);
  return frames;
}

struct Expected {
  std::string name;
  double speed;
  bool loop;
  std::vector<GodotRegion> regions;
  std::vector<double> durations = {};  // empty: 1.0 each
};

// The file holds exactly these animations (in the engine's order, by name),
// each frame's region and duration, one AtlasTexture per distinct region.
void expectAnimations(const GodotReadFrames& frames, int format, const std::vector<Expected>& expected) {
  EXPECT_EQ(frames.format, format);
  EXPECT_EQ(frames.textureType, format == 3 ? "Texture2D" : "Texture");
  ASSERT_EQ(frames.animations.size(), expected.size());
  std::set<std::pair<double, double>> distinct;
  for (size_t a = 0; a < expected.size(); ++a) {
    const GodotReadAnimation& animation = frames.animations[a];
    SCOPED_TRACE(expected[a].name);
    EXPECT_EQ(animation.name, expected[a].name);
    EXPECT_NEAR(animation.speed, expected[a].speed, expected[a].speed * 1e-5);
    EXPECT_EQ(animation.loop, expected[a].loop);
    ASSERT_EQ(animation.frames.size(), expected[a].regions.size());
    for (size_t i = 0; i < animation.frames.size(); ++i) {
      EXPECT_EQ(animation.frames[i].region, expected[a].regions[i]) << "frame " << i;
      EXPECT_EQ(animation.frames[i].duration, expected[a].durations.empty() ? 1.0 : expected[a].durations.at(i))
          << "frame " << i;
      distinct.insert({animation.frames[i].region.x, animation.frames[i].region.y});
    }
  }
  EXPECT_EQ(frames.atlasTextures, static_cast<int>(distinct.size()));
  EXPECT_EQ(frames.loadSteps, frames.atlasTextures + 2);
}

// The rectangle the split screen cuts for cell n (from 1) of a plain grid.
GodotRegion cellRegion(int cols, int rows, int n) {
  const int w = kSheetW / cols, h = kSheetH / rows;
  return {static_cast<double>((n - 1) % cols * w), static_cast<double>((n - 1) / cols * h), static_cast<double>(w),
          static_cast<double>(h)};
}

std::vector<GodotRegion> cellRegions(int cols, int rows, const std::vector<int>& order) {
  std::vector<GodotRegion> regions;
  for (int n : order) regions.push_back(cellRegion(cols, rows, n));
  return regions;
}

struct GodotDir {
  TempDir dir;
  GodotDir() { writePng(dir.file("walk.png"), makeSheet()); }
  int run(const std::vector<std::string>& args, std::string* err = nullptr) const {
    return runExport(args, dir.path, err);
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
      if (e.is_regular_file()) names.insert(fs::relative(e.path(), dir.path).generic_string());
    }
    names.erase(kList);
    return names;
  }
};

TEST(GodotExport, GridInBothFormatsNamesTheSheetInPlace) {
  for (int format : {3, 2}) {
    SCOPED_TRACE(format);
    GodotDir d;
    std::vector<std::string> args = {"walk.tres", "walk.png", "--grid", "3x4", "--order", "1,2,2,3"};
    if (format == 2) args.insert(args.end(), {"--godot", "3"});
    std::string err;
    ASSERT_EQ(d.run(args, &err), 0) << err;
    const GodotReadFrames frames = readResource(d.dir.file("walk.tres"));
    expectAnimations(frames, format, {{"walk", 2.0, true, cellRegions(3, 4, {1, 2, 2, 3})}});
    EXPECT_EQ(frames.texturePath, "walk.png");
    EXPECT_EQ(d.files(), (std::set<std::string>{"walk.png", "walk.tres"}));
  }
}

// Holds and ping-pong, the order 1 2 3 4 with entry 3 held x2 at 6 frames a
// cell: it plays 1 2 3 3 4 3 3 2 in ticks of 6, so Godot 4 has the frames
// 1 2 3 4 3 2 lasting 1 1 2 1 2 1 at 10 a second, and Godot 3, without
// durations, exactly those eight.
TEST(GodotExport, HoldsAndPingPongPlayAsOnScreen) {
  GodotDir d;
  std::string err;
  const std::vector<std::string> args = {"walk.tres", "walk.png", "--grid", "4x1", "--order", "1,2,3:2,4",
                                         "--pingpong", "--frames-per-cell", "6"};
  ASSERT_EQ(d.run(args, &err), 0) << err;
  expectAnimations(readResource(d.dir.file("walk.tres")), 3,
                   {{"walk", 10.0, true, cellRegions(4, 1, {1, 2, 3, 4, 3, 2}), {1, 1, 2, 1, 2, 1}}});
  std::vector<std::string> three = args;
  three.insert(three.end(), {"--godot", "3"});
  ASSERT_EQ(d.run(three, &err), 0) << err;
  expectAnimations(readResource(d.dir.file("walk.tres")), 2,
                   {{"walk", 10.0, true, cellRegions(4, 1, {1, 2, 3, 3, 4, 3, 3, 2})}});
}

// A cut with a margin and gaps: each region is exactly its cell.
TEST(GodotExport, MarginAndGapsGiveTheCellsExactly) {
  GodotDir d;
  std::string err;
  ASSERT_EQ(d.run({"walk.tres", "walk.png", "--grid", "4x2", "--cell", "20x12", "--offset", "3,2", "--gap", "4,1",
                   "--order", "1,4,5,8", "--frames-per-cell", "7", "--once", "--name", "走る"},
                  &err),
            0)
      << err;
  expectAnimations(readResource(d.dir.file("walk.tres")), 3,
                   {{"走る", 60.0 / 7, false, {{3, 2, 20, 12}, {75, 2, 20, 12}, {3, 15, 20, 12}, {75, 15, 20, 12}}}});
}

// A sheet elsewhere is copied beside the resource as a PNG of the same pixels;
// with a transparent colour picked, the PNG beside has that colour made
// transparent, and the sheet itself is left alone; a PNG below the resource's
// folder is named in place.
TEST(GodotExport, TheSheetBesideTheResourceAndTheTransparentColour) {
  GodotDir d;
  fs::create_directories(d.dir.file("art"));
  fs::create_directories(d.dir.file("game/sprites"));
  fs::rename(d.dir.file("walk.png"), d.dir.file("art/walk.png"));
  const Pixels sheet = makeSheet();
  std::string err;
  ASSERT_EQ(d.run({"game/sprites/walk.tres", "art/walk.png", "--grid", "2x1", "--order", "2,1"}, &err), 0) << err;
  EXPECT_EQ(readResource(d.dir.file("game/sprites/walk.tres")).texturePath, "walk.png");
  const Pixels copy = readPngFile(d.dir.file("game/sprites/walk.png"));
  EXPECT_EQ(copy.width, kSheetW);
  EXPECT_TRUE(copy.argb == sheet.argb);

  ASSERT_EQ(d.run({"game/sprites/keyed.tres", "art/walk.png", "--grid", "2x1", "--order", "1", "--transparent",
                   "255,0,255", "--godot", "3"},
                  &err),
            0)
      << err;
  EXPECT_EQ(readResource(d.dir.file("game/sprites/keyed.tres")).texturePath, "walk-transparent.png");
  const Pixels keyed = readPngFile(d.dir.file("game/sprites/walk-transparent.png"));
  ASSERT_EQ(keyed.argb.size(), sheet.argb.size());
  for (size_t i = 0; i < sheet.argb.size(); ++i) {
    const bool key = (sheet.argb[i] & 0xFFFFFF) == kKey;
    EXPECT_EQ(keyed.argb[i] >> 24, key ? 0u : 0xFFu) << "pixel " << i;
    if (!key) {
      EXPECT_EQ(keyed.argb[i], sheet.argb[i]) << "pixel " << i;
    }
  }
  EXPECT_TRUE(readPngFile(d.dir.file("art/walk.png")).argb == sheet.argb);

  // A PNG below the resource's folder is named where it lies.
  ASSERT_EQ(d.run({"game/walk.tres", "game/sprites/walk.png", "--grid", "2x1", "--order", "1"}, &err), 0) << err;
  EXPECT_EQ(readResource(d.dir.file("game/walk.tres")).texturePath, "sprites/walk.png");
  EXPECT_EQ(d.files(), (std::set<std::string>{"art/walk.png", "game/sprites/walk.tres", "game/sprites/walk.png",
                                              "game/sprites/keyed.tres", "game/sprites/walk-transparent.png",
                                              "game/walk.tres"}));
}

// Two setups saved through the screens, the first with a comment, the second
// without: the comment names the one, the sheet and its place the other.
TEST(GodotExport, AllSetupsSavedThroughTheScreens) {
  GodotDir d;
  const std::string script = toPlayback("walk.png", kSheetW, kSheetH, 3, 4, {1, 2, 2, 3}) + saveSetup("歩く") +
                             startOver() + toPlayback("walk.png", kSheetW, kSheetH, 2, 3, {6, 5, 4}) +
                             saveSetup("") + "state\n";
  const ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.states.size(), 1u) << r.stderrText;
  std::string err;
  ASSERT_EQ(d.run({"all.tres", "walk.png", "--all-setups", "--frames-per-cell", "4"}, &err), 0) << err;
  expectAnimations(readResource(d.dir.file("all.tres")), 3,
                   {{"walk 1", 15.0, true, cellRegions(2, 3, {6, 5, 4})},
                    {"歩く", 15.0, true, cellRegions(3, 4, {1, 2, 2, 3})}});
}

// Comments the engine's editor would not take as names fall back to the
// sheet and the entry's place; a name used twice gets a number.
TEST(GodotExport, CommentsThatAreNoNamesAndNamesUsedTwice) {
  const auto entry = [](const std::vector<int>& order, const std::string& comment) {
    return "<-><->\nwalk.png\n100\n30\n3\n4\n" + sequenceLine(order) + "\n1 1 0 0 0 0 0 0 0 0 0 0\n" + comment + "\n";
  };
  GodotDir d;
  writeFile(d.dir.file(kList), "<-><->\n4\n" + entry({3, 2}, "run") + entry({1}, "left/right") +
                                   entry({4, 5}, "run") + entry({6}, "a, b"));
  std::string err;
  ASSERT_EQ(d.run({"all.tres", "walk.png", "--all-setups"}, &err), 0) << err;
  expectAnimations(readResource(d.dir.file("all.tres")), 3,
                   {{"run", 2.0, true, cellRegions(3, 4, {3, 2})},
                    {"run (2)", 2.0, true, cellRegions(3, 4, {4, 5})},
                    {"walk 2", 2.0, true, cellRegions(3, 4, {1})},
                    {"walk 4", 2.0, true, cellRegions(3, 4, {6})}});
}

// Problems with the input or output: exit 1, one line, nothing new written.
// Usage errors: exit 2 and the usage.
TEST(GodotExport, BadInputs) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    int exit;
    std::string message;
  };
  const Case cases[] = {
      {"unwritable OUT", {"no/such/a.tres", "walk.png", "--grid", "3x4", "--order", "1"}, 1, "no/such/"},
      {"a name Godot refuses", {"a.tres", "walk.png", "--grid", "3x4", "--order", "1", "--name", "a,b"}, 1,
       "--name a,b"},
      {"--godot 5", {"a.tres", "walk.png", "--grid", "3x4", "--order", "1", "--godot", "5"}, 1, "--godot 5"},
      {"undecodable sheet", {"a.tres", "fake.png", "--grid", "3x4", "--order", "1"}, 1, "fake.png"},
      {"--godot with an atlas", {"a.json", "walk.png", "--grid", "3x4", "--order", "1", "--godot", "3"}, 2,
       "--godot"},
      {"--background", {"a.tres", "walk.png", "--setup", "1", "--background", "none"}, 2, "--background"},
      {"--scale", {"a.tres", "walk.png", "--setup", "1", "--scale", "2"}, 2, "--scale"},
      {"--name with --all-setups", {"a.tres", "walk.png", "--all-setups", "--name", "x"}, 2, "--name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GodotDir d;
    writeFile(d.dir.file("fake.png"), "not a picture");
    std::string err;
    EXPECT_EQ(d.run(c.args, &err), c.exit) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (c.exit == 1) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_NE(err.find("usage: kavrin --export"), std::string::npos) << err;
    }
    EXPECT_EQ(d.files(), (std::set<std::string>{"walk.png", "fake.png"}));
  }
}

// The reader itself refuses what the engine's loader refuses, so that a
// passing read means something.
TEST(GodotExport, TheReaderRefusesBrokenResources) {
  const std::string good =
      "[gd_resource type=\"SpriteFrames\" load_steps=3 format=3]\n\n"
      "[ext_resource type=\"Texture2D\" path=\"a.png\" id=\"1\"]\n\n"
      "[sub_resource type=\"AtlasTexture\" id=\"A\"]\natlas = ExtResource(\"1\")\nregion = Rect2(0, 0, 2, 2)\n\n"
      "[resource]\nanimations = [{\n\"frames\": [{\n\"duration\": 1.0,\n\"texture\": SubResource(\"A\")\n}],\n"
      "\"loop\": true,\n\"name\": &\"a\\\"b\",\n\"speed\": 5.0\n}]\n";
  GodotReadFrames frames;
  std::string problem;
  ASSERT_TRUE(readGodotSpriteFrames(good, frames, problem)) << problem;
  EXPECT_EQ(frames.animations.at(0).name, "a\"b");
  const std::pair<std::string, std::string> broken[] = {
      {"SubResource(\"A\")\n}]", "SubResource(\"B\")\n}]"},  // names nothing
      {"&\"a\\\"b\"", "&\"a\"b\""},                          // an unescaped quote
      {"Rect2(0, 0, 2, 2)", "Rect2(0, 0, 2)"},               // not a rectangle
      {"[resource]", "[resource"},                           // an open section
  };
  for (const auto& [from, to] : broken) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    GodotReadFrames ignored;
    EXPECT_FALSE(readGodotSpriteFrames(text, ignored, problem)) << to;
  }
}

}  // namespace
