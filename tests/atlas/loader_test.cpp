// The atlas in the game loaders themselves: Phaser and PixiJS, as installed by
// install-loaders.sh, load the atlas and its sheet in headless Chromium
// (load-atlas.mjs), build the animations and report every frame's duration
// and pixels; the pixels must be the sheet's own, read by libpng, in the cell
// the frame stands for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBrowser = "/usr/bin/chromium";
// The harness gives up on its own after 90 s; this is the bound above it.
constexpr auto kHarnessLimit = 150s;
constexpr auto kStopWait = 10s;  // the harness stops its browser when told to

// The sheet: 100 x 30, cut 3 x 4 into cells of 33 x 7 with 1 pixel column and
// 2 rows left over, opaque, each pixel telling where it is (red from x, green
// from y) so that a frame cut one pixel off shows.
constexpr int kSheetW = 100, kSheetH = 30, kCols = 3, kRows = 4;
constexpr int kCellW = kSheetW / kCols, kCellH = kSheetH / kRows;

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

struct ExpectedAnimation {
  std::string name;
  std::vector<int> cells;      // from 1, row by row, in play order
  std::vector<int> durations;  // ms, the rounding carried
};

// What fixture/grid-100x30.json holds.
const std::vector<ExpectedAnimation> kAnimations = {
    {"walk", {1, 2, 2, 3}, {117, 116, 117, 117}},  // 7 frames a cell: 116 2/3 ms
    {"歩く", {12, 5, 9}, {17, 16, 17}},            // 1 frame a cell: 16 2/3 ms
};

struct Finished {
  int exitCode = -1;  // -1: stopped at the bound
  std::string out;
  std::string err;
};

bool waitFor(pid_t pid, std::chrono::steady_clock::duration limit, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Runs argv with a bound: past it SIGTERM, kStopWait, then SIGKILL.
Finished runBounded(const std::vector<std::string>& argv) {
  TempDir capture;
  const std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (std::string& argument : copies) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  Finished finished;
  int status = 0;
  if (!waitFor(pid, kHarnessLimit, status)) {
    kill(pid, SIGTERM);
    if (!waitFor(pid, kStopWait, status)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  } else {
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  finished.out = readFile(outPath);
  finished.err = readFile(errPath);
  return finished;
}

bool onPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Every frame's pixels against the sheet's cell: exact, or within 1 a channel
// where a loader's colour handling rounds.
::testing::AssertionResult sameAsCell(const nlohmann::json& frame, const Pixels& sheet, int cell) {
  const int left = (cell - 1) % kCols * kCellW, top = (cell - 1) / kCols * kCellH;
  if (frame["x"] != left || frame["y"] != top || frame["w"] != kCellW || frame["h"] != kCellH) {
    return ::testing::AssertionFailure() << "frame " << frame["key"] << " is the rectangle (" << frame["x"] << ", "
                                         << frame["y"] << ", " << frame["w"] << " x " << frame["h"] << "), cell "
                                         << cell << " is (" << left << ", " << top << ", " << kCellW << " x "
                                         << kCellH << ")";
  }
  const std::vector<int> rgba = frame["rgba"].get<std::vector<int>>();
  if (rgba.size() != static_cast<size_t>(kCellW * kCellH * 4)) {
    return ::testing::AssertionFailure() << "frame " << frame["key"] << " has " << rgba.size() / 4 << " pixels";
  }
  for (int y = 0; y < kCellH; ++y) {
    for (int x = 0; x < kCellW; ++x) {
      const std::uint32_t expected = sheet.at(left + x, top + y);
      const int channels[4] = {static_cast<int>(expected >> 16 & 0xFF), static_cast<int>(expected >> 8 & 0xFF),
                               static_cast<int>(expected & 0xFF), static_cast<int>(expected >> 24)};
      for (int c = 0; c < 4; ++c) {
        const int shown = rgba[static_cast<size_t>(y * kCellW + x) * 4 + c];
        if (std::abs(shown - channels[c]) > 1) {
          return ::testing::AssertionFailure() << "frame " << frame["key"] << " pixel (" << x << ", " << y
                                               << ") channel " << "RGBA"[c] << " is " << shown << ", the sheet has "
                                               << channels[c] << " (cell " << cell << ")";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class AtlasLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kBrowser, "node"}) {
      if (!onPath(tool)) GTEST_SKIP() << tool << " is missing (scripts/ensure-packages.sh test installs it)";
    }
    fs::create_directories(root.path / "sheets");
    fs::create_directories(root.path / "out");
    const std::string sheetPath = (root.path / "sheets" / "grid-100x30.png").string();
    writePng(sheetPath, makeSheet());
    sheet = readPngFile(sheetPath);
    fs::copy_file(fs::path(KAVRIN_ATLAS_DIR) / "fixture" / "grid-100x30.json", root.path / "out" / "grid-100x30.json");
  }

  // The loaders' reports on out/grid-100x30.json, by loader name.
  std::map<std::string, nlohmann::json> load(const std::vector<std::string>& loaders) {
    std::vector<std::string> argv = {"node", std::string(KAVRIN_ATLAS_DIR) + "/load-atlas.mjs", KAVRIN_ATLAS_LOADERS,
                                     root.path.string(), "out/grid-100x30.json"};
    argv.insert(argv.end(), loaders.begin(), loaders.end());
    const Finished run = runBounded(argv);
    std::map<std::string, nlohmann::json> reports;
    if (run.exitCode != 0) {
      ADD_FAILURE() << "load-atlas.mjs " << (run.exitCode < 0 ? "was stopped at its bound" : "failed") << ":\n"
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
  void checkReport(const nlohmann::json& report, bool ordered) {
    SCOPED_TRACE(report["loader"].get<std::string>() + " " + report["version"].get<std::string>());
    const nlohmann::json& made = report["animations"];
    ASSERT_EQ(made.size(), kAnimations.size());
    int firstFrame = 0;
    for (size_t i = 0; i < kAnimations.size(); ++i) {
      const ExpectedAnimation& expected = kAnimations[i];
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
        EXPECT_TRUE(sameAsCell(frames[f], sheet, expected.cells[f]));
      }
      firstFrame += static_cast<int>(frames.size());
    }
  }

  TempDir root;
  Pixels sheet;  // as libpng reads it
};

TEST_F(AtlasLoaders, PhaserAndPixiJSPlayEveryFrameAsTheSheetsCell) {
  const auto reports = load({"phaser", "pixi"});
  ASSERT_EQ(reports.size(), 2u);
  // Phaser keeps the tags' order; PixiJS's animations are an object by name.
  checkReport(reports.at("phaser"), true);
  checkReport(reports.at("pixi"), false);
}

}  // namespace
