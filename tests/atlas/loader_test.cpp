// The atlas in the game loaders themselves: Phaser and PixiJS, as installed by
// install-loaders.sh, load atlases written by `kavrin --export OUT.json` and
// their sheet in headless Chromium (load-atlas.mjs), build the animations and
// report every frame's duration and pixels; the pixels must be the sheet's
// own, read by libpng, in the cell the frame stands for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBrowser = "/usr/bin/chromium";
// The harness gives up on its own after 90 s and stops its browser; this is
// the bound above it.
constexpr auto kHarnessLimit = 150s;

// The sheet: 100 x 30, opaque, each pixel telling where it is (red from x,
// green from y) so that a frame cut one pixel off shows. Cut 3 x 4 its cells
// are 33 x 7 with 1 pixel column and 2 rows left over; cut 2 x 3, 50 x 10.
constexpr int kSheetW = 100, kSheetH = 30;

Pixels makeSheet() {
  Pixels sheet = solidPixels(kSheetW, kSheetH, 0);
  for (int y = 0; y < kSheetH; ++y) {
    for (int x = 0; x < kSheetW; ++x) {
      const std::uint32_t red = 2 * x, green = 8 * y, blue = (x * y) % 251;
      sheet.argb[static_cast<size_t>(y) * kSheetW + x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  return sheet;
}

struct CellRect {
  int x, y, w, h;
};

// Cell n (from 1, row by row) as the order screen cuts the sheet: the sheet's
// size divided by the counts, the remainder left off at the right and bottom.
CellRect cellOf(int cols, int rows, int n) {
  const int w = kSheetW / cols, h = kSheetH / rows;
  return {(n - 1) % cols * w, (n - 1) / cols * h, w, h};
}

struct ExpectedAnimation {
  std::string name;
  int cols, rows;
  std::vector<int> cells;      // from 1, in play order
  std::vector<int> durations;  // ms, the rounding carried
};

// 7 frames a cell: 116 2/3 ms; 1 frame a cell: 16 2/3 ms.
const std::vector<int> kFourAtSeven = {117, 116, 117, 117};
const std::vector<int> kThreeAtOne = {17, 16, 17};
const std::vector<int> kFourAtOne = {17, 16, 17, 17};

// Where AtlasLoaders.Install put the loaders: atlas-loaders/ of the build.
fs::path loadersDir() { return builtFile(KAVRIN_ATLAS_LOADERS_FROM_TESTS); }

bool onPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A frame as a loader cut it against the cell it stands for: the rectangle,
// then every pixel against the sheet's own, exact or within 1 a channel where
// a loader's colour handling rounds.
::testing::AssertionResult sameAsCell(const nlohmann::json& frame, const Pixels& sheet, const CellRect& cell) {
  if (frame["x"] != cell.x || frame["y"] != cell.y || frame["w"] != cell.w || frame["h"] != cell.h) {
    return ::testing::AssertionFailure() << "frame " << frame["key"] << " is the rectangle (" << frame["x"] << ", "
                                         << frame["y"] << ", " << frame["w"] << " x " << frame["h"]
                                         << "), its cell is (" << cell.x << ", " << cell.y << ", " << cell.w << " x "
                                         << cell.h << ")";
  }
  const std::vector<int> rgba = frame["rgba"].get<std::vector<int>>();
  if (rgba.size() != static_cast<size_t>(cell.w * cell.h * 4)) {
    return ::testing::AssertionFailure() << "frame " << frame["key"] << " has " << rgba.size() / 4 << " pixels";
  }
  for (int y = 0; y < cell.h; ++y) {
    for (int x = 0; x < cell.w; ++x) {
      const std::uint32_t expected = sheet.at(cell.x + x, cell.y + y);
      const int channels[4] = {static_cast<int>(expected >> 16 & 0xFF), static_cast<int>(expected >> 8 & 0xFF),
                               static_cast<int>(expected & 0xFF), static_cast<int>(expected >> 24)};
      for (int c = 0; c < 4; ++c) {
        const int shown = rgba[static_cast<size_t>(y * cell.w + x) * 4 + c];
        if (std::abs(shown - channels[c]) > 1) {
          return ::testing::AssertionFailure() << "frame " << frame["key"] << " pixel (" << x << ", " << y
                                               << ") channel " << "RGBA"[c] << " is " << shown << ", the sheet has "
                                               << channels[c];
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Each test's folder: sheets/walk.png, and out/ for the atlases, so that the
// atlas names its sheet by "../sheets/walk.png" and the loaders follow that.
class AtlasLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine without the browser, node or the loaders fails here rather
    // than passing untested.
    for (const char* tool : {kBrowser, "node"}) {
      ASSERT_TRUE(onPath(tool)) << tool << " is missing: scripts/ensure-packages.sh test installs it";
    }
    for (const char* loader : {"phaser", "pixi.js"}) {
      ASSERT_TRUE(fs::exists(loadersDir() / "node_modules" / loader / "package.json"))
          << loader << " is not installed in " << loadersDir().string()
          << ": the test AtlasLoaders.Install (tests/atlas/install-loaders.sh) installs it";
    }
    fs::create_directories(root.path / "sheets");
    fs::create_directories(root.path / "out");
    const std::string sheetPath = (root.path / "sheets" / "walk.png").string();
    writePng(sheetPath, makeSheet());
    sheet = readPngFile(sheetPath);
  }

  // `kavrin --export` run in sheets/, as a user next to their sheet would.
  void exportAtlas(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--export"};
    all.insert(all.end(), args.begin(), args.end());
    std::string errors;
    ASSERT_EQ(runKavrin(all, root.path / "sheets", nullptr, &errors), 0) << errors;
  }

  // The loaders' reports on the atlas at atlas (a path inside the folder,
  // forward slashes), by loader name.
  std::map<std::string, nlohmann::json> load(const std::string& atlas) {
    Launch harness;
    harness.argv = {"node", std::string(KAVRIN_ATLAS_DIR) + "/load-atlas.mjs", loadersDir().string(),
                    root.path.string(), atlas, "phaser", "pixi"};
    const ChildRun run = runToEnd(harness, kHarnessLimit);
    std::map<std::string, nlohmann::json> reports;
    if (run.exitCode != 0) {
      ADD_FAILURE() << "load-atlas.mjs " << (run.timedOut ? "was stopped at its bound" : "failed") << ":\n"
                    << run.err;
      return reports;
    }
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      nlohmann::json report = nlohmann::json::parse(line);
      reports[report["loader"].get<std::string>()] = report;
    }
    return reports;
  }

  // Names, frames, durations and pixels of one loader's animations; in order
  // where the loader keeps one.
  void checkReport(const nlohmann::json& report, const std::vector<ExpectedAnimation>& animations, bool ordered) {
    SCOPED_TRACE(report["loader"].get<std::string>() + " " + report["version"].get<std::string>());
    const nlohmann::json& made = report["animations"];
    ASSERT_EQ(made.size(), animations.size());
    int firstFrame = 0;
    for (size_t i = 0; i < animations.size(); ++i) {
      const ExpectedAnimation& expected = animations[i];
      SCOPED_TRACE(expected.name);
      const nlohmann::json* animation = nullptr;
      for (const nlohmann::json& candidate : made) {
        if (candidate["name"] == expected.name) animation = &candidate;
      }
      ASSERT_NE(animation, nullptr) << "no animation named " << expected.name;
      if (ordered) {
        EXPECT_EQ(made[i]["name"], expected.name) << "animation " << i;
      }
      const nlohmann::json& frames = (*animation)["frames"];
      ASSERT_EQ(frames.size(), expected.cells.size());
      for (size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f]["key"], std::to_string(firstFrame + f));
        EXPECT_EQ(frames[f]["duration"], expected.durations[f]) << "frame " << f;
        EXPECT_TRUE(sameAsCell(frames[f], sheet, cellOf(expected.cols, expected.rows, expected.cells[f])));
      }
      firstFrame += static_cast<int>(frames.size());
    }
  }

  // Both loaders on the atlas: Phaser keeps the tags' order; PixiJS's
  // animations are an object by name.
  void expectLoaded(const std::string& atlas, const std::vector<ExpectedAnimation>& animations) {
    const auto reports = load(atlas);
    ASSERT_EQ(reports.size(), 2u);
    checkReport(reports.at("phaser"), animations, true);
    checkReport(reports.at("pixi"), animations, false);
  }

  TempDir root;
  Pixels sheet;  // as libpng reads it
};

// The program's own atlas of a grid whose cells leave a remainder, one cell
// held twice.
TEST_F(AtlasLoaders, ExportedGridPlaysEveryFrameAsTheSheetsCell) {
  ASSERT_NO_FATAL_FAILURE(exportAtlas({"../out/walk.json", "walk.png", "--grid", "3x4", "--order", "1,2,2,3",
                                       "--frames-per-cell", "7"}));
  expectLoaded("out/walk.json", {{"walk", 3, 4, {1, 2, 2, 3}, kFourAtSeven}});
}

// Two setups saved through the screens, the first with a comment typed as
// "歩く" (kept in the list in cp932), then --all-setups: the newest first, the
// other by its comment in UTF-8.
TEST_F(AtlasLoaders, ExportedSetupsPlayUnderTheirNames) {
  const std::string script = toPlayback("walk.png", kSheetW, kSheetH, 3, 4, {1, 2, 2, 3}) + saveSetup("歩く") +
                             startOver() + toPlayback("walk.png", kSheetW, kSheetH, 2, 3, {6, 5, 4}) +
                             saveSetup("") + "state\n";
  const ReplayResult saved = runReplay(script, root.path / "sheets");
  ASSERT_EQ(saved.states.size(), 1u) << saved.stderrText;
  ASSERT_NO_FATAL_FAILURE(exportAtlas({"../out/setups.json", "walk.png", "--all-setups", "--frames-per-cell", "1"}));
  expectLoaded("out/setups.json", {{"setup 1", 2, 3, {6, 5, 4}, kThreeAtOne}, {"歩く", 3, 4, {1, 2, 2, 3}, kFourAtOne}});
}

// An atlas written by hand in the same shape, with animations of different
// speeds, which one export never writes.
TEST_F(AtlasLoaders, HandWrittenAtlasOfTwoSpeeds) {
  fs::copy_file(fs::path(KAVRIN_ATLAS_DIR) / "fixture" / "walk.json", root.path / "out" / "walk.json");
  expectLoaded("out/walk.json", {{"walk", 3, 4, {1, 2, 2, 3}, kFourAtSeven}, {"歩く", 3, 4, {12, 5, 9}, kThreeAtOne}});
}

}  // namespace
