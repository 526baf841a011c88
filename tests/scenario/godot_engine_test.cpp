// The --godot 3 export loaded by the engine itself: Debian's headless Godot 3
// (godot3-server, a build with the editor's importer) imports the PNG beside
// the resource, then a small GDScript prints what the engine made of the
// SpriteFrames: each animation's name, frame count, speed and loop, every
// frame's region, and the pixels of each animation's first frame. These must
// equal the cells Kavrin cuts. Skipped, saying so, where the engine is not
// installed (scripts/ensure-packages.sh test installs it).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSheetW = 100, kSheetH = 30;
constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::chrono::seconds kEngineLimit{240};
const char* const kEngine = "godot3-server";

// Every pixel differs from its neighbours; the top row is of the key colour
// and a block at the left is wholly transparent.
Pixels makeSheet() {
  Pixels sheet = solidPixels(kSheetW, kSheetH, 0);
  for (int y = 0; y < kSheetH; ++y) {
    for (int x = 0; x < kSheetW; ++x) {
      std::uint32_t pixel = 0xFF000000u | static_cast<std::uint32_t>(x * 2) << 16 | (y * 8) << 8 | 0x40;
      if (y == 0) pixel = 0xFF000000u | kKey;
      if (x < 4 && y >= 3 && y < 6) pixel = 0x00123456u;
      sheet.argb[y * kSheetW + x] = pixel;
    }
  }
  return sheet;
}

const char kScript[] = R"(extends SceneTree

# Prints each SpriteFrames resource as the engine loaded it, tab-separated.
func _init():
	for path in ["res://sprites/frames.tres", "res://sprites/keyed.tres"]:
		var frames = load(path)
		if frames == null:
			print("unloaded\t" + path)
			continue
		for name in frames.get_animation_names():
			var count = frames.get_frame_count(name)
			print("animation\t%s\t%s\t%d\t%s\t%s" % [path, name, count, str(frames.get_animation_speed(name)), str(frames.get_animation_loop(name))])
			for i in range(count):
				var r = frames.get_frame(name, i).region
				print("region\t%d\t%d\t%d\t%d" % [r.position.x, r.position.y, r.size.x, r.size.y])
			var first = frames.get_frame(name, 0)
			var image = first.atlas.get_data()
			image.lock()
			var line = "pixels"
			for y in range(int(first.region.size.y)):
				for x in range(int(first.region.size.x)):
					line += "\t" + image.get_pixel(int(first.region.position.x) + x, int(first.region.position.y) + y).to_html(true)
			print(line)
	quit()
)";

bool engineInstalled() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && fs::exists(fs::path(folder) / kEngine)) return true;
  }
  return false;
}

struct Region {
  int x, y, w, h;
  bool operator==(const Region&) const = default;
};

struct Loaded {
  int count = 0;
  double speed = 0;
  bool loop = false;
  std::vector<Region> regions;
  std::vector<std::uint32_t> pixels;  // the first frame's, 0xAARRGGBB
};

// "path name" -> what the engine printed for it.
std::map<std::string, Loaded> readPrinted(const std::string& out) {
  std::map<std::string, Loaded> loaded;
  Loaded* current = nullptr;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (fields.empty()) continue;
    if (fields[0] == "unloaded") ADD_FAILURE() << "the engine did not load " << fields.at(1);
    if (fields[0] == "animation" && fields.size() == 6) {
      current = &loaded[fields[1] + " " + fields[2]];
      current->count = std::stoi(fields[3]);
      current->speed = std::stod(fields[4]);
      current->loop = fields[5] == "True";
    } else if (fields[0] == "region" && current && fields.size() == 5) {
      current->regions.push_back({std::stoi(fields[1]), std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4])});
    } else if (fields[0] == "pixels" && current) {
      for (size_t i = 1; i < fields.size(); ++i) {
        current->pixels.push_back(static_cast<std::uint32_t>(std::stoul(fields[i], nullptr, 16)));
      }
    }
  }
  return loaded;
}

ChildRun runEngine(const std::vector<std::string>& args, const fs::path& home) {
  Launch launch;
  launch.argv = {kEngine};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  // The editor keeps its settings and caches under the home folder.
  launch.env = {{"HOME", home.string()},
                {"XDG_CONFIG_HOME", (home / "config").string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"XDG_CACHE_HOME", (home / "cache").string()}};
  return runToEnd(launch, kEngineLimit);
}

struct Expected {
  std::string key;  // "path name"
  double speed;
  bool loop;
  std::vector<Region> regions;
  bool keyed;
};

TEST(GodotEngine, Godot3LoadsTheSetupsWithTheirRegionsSpeedsAndPixels) {
  if (!engineInstalled()) GTEST_SKIP() << kEngine << " is not installed: the engine's own load is not checked";
  TempDir dir;
  const Pixels sheet = makeSheet();
  writePng(dir.file("walk.png"), sheet);
  fs::create_directories(dir.file("project/sprites"));
  writeFile(dir.file("project/project.godot"), "config_version=4\n");
  writeFile(dir.file("project/print_sprite_frames.gd"), kScript);
  // Two saved setups: a plain 3x4 grid with a comment (走る, the list being
  // cp932), and cells of 20x12 with a margin of 3,2 and gaps of 4,1 without
  // one, its second entry held x3 and the order played forward and back.
  writeFile(dir.file("Kavrin~animation_mode~.txt"),
            "<-><->\n2\n<-><->\nwalk.png\n100\n30\n3\n4\n" + sequenceLine({1, 2, 2, 3}) +
                "\n1 1 0 0 0 0 0 0 0 0 0 0\n\x91\x96\x82\xe9\n<-><->\nwalk.png\n100\n30\n4\n2 cell 20 12 offset 3 2 gap 4 1 hold 1 3 1 1 pingpong\n" +
                sequenceLine({1, 4, 5, 8}) + "\n1 1 0 0 0 0 0 0\nNo Comment\n");
  std::string err;
  ASSERT_EQ(runExport({"project/sprites/frames.tres", "walk.png", "--all-setups", "--godot", "3", "--frames-per-cell",
                       "7", "--once"},
                      dir.path, &err),
            0)
      << err;
  ASSERT_EQ(runExport({"project/sprites/keyed.tres", "walk.png", "--grid", "4x2", "--cell", "20x12", "--offset", "0,0",
                       "--gap", "4,1", "--order", "1,2", "--transparent", "255,0,255", "--godot", "3"},
                      dir.path, &err),
            0)
      << err;

  const fs::path home = dir.file("home");
  const ChildRun imported = runEngine({"--path", dir.file("project"), "--editor", "--quit"}, home);
  ASSERT_FALSE(imported.timedOut) << "the import did not end";
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  const ChildRun printed = runEngine({"--path", dir.file("project"), "--script", "print_sprite_frames.gd"}, home);
  ASSERT_FALSE(printed.timedOut) << "the script did not end";
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  const std::map<std::string, Loaded> loaded = readPrinted(printed.out);

  const Expected expected[] = {
      {"res://sprites/frames.tres 走る", 60.0 / 7, false, {{0, 0, 33, 7}, {33, 0, 33, 7}, {33, 0, 33, 7}, {66, 0, 33, 7}},
       false},
      // 1 4:3 5 8, forward and back: 1 4 4 4 5 8 5 4 4 4.
      {"res://sprites/frames.tres walk 2", 60.0 / 7, false,
       {{3, 2, 20, 12}, {75, 2, 20, 12}, {75, 2, 20, 12}, {75, 2, 20, 12}, {3, 15, 20, 12}, {75, 15, 20, 12},
        {3, 15, 20, 12}, {75, 2, 20, 12}, {75, 2, 20, 12}, {75, 2, 20, 12}},
       false},
      {"res://sprites/keyed.tres walk", 2.0, true, {{0, 0, 20, 12}, {24, 0, 20, 12}}, true},
  };
  ASSERT_EQ(loaded.size(), std::size(expected)) << printed.out;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.key);
    ASSERT_EQ(loaded.count(e.key), 1u) << printed.out;
    const Loaded& l = loaded.at(e.key);
    EXPECT_EQ(l.count, static_cast<int>(e.regions.size()));
    EXPECT_NEAR(l.speed, e.speed, 1e-4);
    EXPECT_EQ(l.loop, e.loop);
    EXPECT_EQ(l.regions, e.regions);
    // The first frame's pixels: where the sheet (or the key colour) is
    // transparent only the alpha is compared, since the importer fills the
    // colour of transparent pixels from their neighbours.
    const Region& r = e.regions.front();
    ASSERT_EQ(l.pixels.size(), static_cast<size_t>(r.w * r.h));
    for (int y = 0; y < r.h; ++y) {
      for (int x = 0; x < r.w; ++x) {
        std::uint32_t want = sheet.at(r.x + x, r.y + y);
        if (e.keyed && (want & 0xFFFFFF) == kKey) want = 0;
        const std::uint32_t got = l.pixels[static_cast<size_t>(y) * r.w + x];
        if (want >> 24 == 0) {
          EXPECT_EQ(got >> 24, 0u) << "pixel " << x << "," << y;
        } else {
          EXPECT_EQ(got, want) << "pixel " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
