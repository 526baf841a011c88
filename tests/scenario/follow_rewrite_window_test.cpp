// The real window under Xvfb with a window manager, playing a followed
// 4096 x 4096 sheet while it is rewritten in place with new colours once a
// second, as an artist saving again and again: every rewrite's colours reach
// the screen, in the order written, and the animation keeps its pace
// meanwhile (the reload decodes beside the frames, so no cell stays on screen
// longer than its time and one frame; cells stretched while other programs
// kept half the processors or more busy are said, and the test skips).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/outside_load.h"
#include "support/replay_steps.h"
#include "support/test_support.h"
#include "support/x_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Four cells of 2048 x 2048 in 2 x 2, played in order and looping. Each cell is
// one colour over its middle (the window shows only that part of a cell: a
// cell is drawn unscaled, centred on (160, 240)) and a gradient elsewhere, so
// that the file decodes like a drawn sheet and not like a flat one.
constexpr int kSide = 4096;
constexpr int kCellSide = kSide / 2;
constexpr int kCells = 4;
constexpr int kCellX = 160, kCellY = 240;
// The first sheet and its rewrites, one a second.
constexpr int kVersions = 5;
constexpr auto kRewriteEvery = 1000ms;
// Looking ends this long after the last rewrite is shown (a few cells more),
// and in any case after kLookingAtMost.
constexpr double kWatchAfterLastShownMs = 2000;
constexpr auto kLookingAtMost = 60s;
constexpr auto kBetweenLooks = 5ms;
// Looking before the first rewrite: how the cells keep their pace with no
// reload on this machine as loaded as it is now.
constexpr auto kLookingBeforeRewrites = 3500ms;
// Playback's default speed, at the 60 Hz at which frames are paced here.
constexpr int kFramesPerCell = 30;
constexpr double kFrameMs = 1000.0 / 60.0;

// Red tells the version, green the cell.
std::uint32_t cellColour(int version, int cell) {
  return static_cast<std::uint32_t>((40 + 50 * version) << 16 | (30 + 60 * cell) << 8 | (220 - 40 * version));
}

Pixels sheetVersion(int version) {
  Pixels p{kSide, kSide, std::vector<std::uint32_t>(static_cast<size_t>(kSide) * kSide)};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int cell = y / kCellSide * 2 + x / kCellSide;
      const int cx = x % kCellSide, cy = y % kCellSide;
      const bool middle = cx >= kCellSide / 4 && cx < kCellSide * 3 / 4 && cy >= kCellSide / 4 && cy < kCellSide * 3 / 4;
      const std::uint32_t gradient = ((x ^ y) & 0xFF) << 16 | ((x * 3 + y) & 0xFF) << 8 | ((x / 16 + y / 16) & 0xFF);
      p.argb[static_cast<size_t>(y) * kSide + x] = 0xFF000000u | (middle ? cellColour(version, cell) : gradient);
    }
  }
  return p;
}

// The version and cell a colour belongs to; false for any other colour.
bool colourOf(std::uint32_t rgb, int& version, int& cell) {
  for (version = 0; version < kVersions; ++version)
    for (cell = 0; cell < kCells; ++cell)
      if (cellColour(version, cell) == rgb) return true;
  return false;
}

double msSince(Clock::time_point start, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - start).count();
}

// One look at the played cell: the screenshot was taken between `before` and
// `after` (ms from the start).
struct Sample {
  double before = 0, after = 0;
  int version = -1, cell = -1;  // -1: another colour
};

TEST(FollowRewriteWindow, EveryRewriteIsShownAndTheCellsKeepTheirPace) {
  std::string missing;
  if (desktopToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  WindowManager manager(server);
  ASSERT_TRUE(manager.running) << "openbox did not start";
  TempDir dir;
  std::vector<std::string> versions;
  for (int v = 0; v < kVersions; ++v) {
    versions.push_back(dir.file("v" + std::to_string(v) + ".png"));
    writePng(versions.back(), sheetVersion(v));
  }
  const std::string sheet = dir.file("sheet.png");
  std::filesystem::copy_file(versions[0], sheet);

  WindowedProgram program(server, dir, {"--follow", "sheet.png"});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.moveTo(600, 470);
  // ConfirmScreen shows the sheet fitted into the view, the first cell's middle here.
  const View view = viewFor(kSide, kSide);
  const int firstMiddleX = view.left + (view.right - view.left) / 4;
  const int firstMiddleY = view.top + (view.bottom - view.top) / 4;
  Screenshot shown = program.waitForPixel(dir, firstMiddleX, firstMiddleY, cellColour(0, 0));
  ASSERT_EQ(program.at(shown, firstMiddleX, firstMiddleY), cellColour(0, 0)) << "the sheet is not shown";
  std::string steps = toPlayback("sheet.png", kSide, kSide, 2, 2, {1, 2, 3, 4});
  steps = steps.substr(steps.find('\n') + 1);  // no drop: the command line opened the sheet
  program.runSteps(steps);
  program.clickAt(480, 277);  // "  連続再生"
  program.clickAt(403, 405);  // "再　生"
  program.moveTo(600, 470);

  // Looks at the played cell's pixel, a few milliseconds apart.
  PixelProbe probe(server, program.window);
  const auto look = [&](Clock::time_point since) {
    Sample s;
    std::uint32_t rgb = 0;
    s.before = msSince(since, Clock::now());
    const bool read = probe.read(kCellX, kCellY, rgb);
    s.after = msSince(since, Clock::now());
    if (!read || !colourOf(rgb, s.version, s.cell)) s.version = s.cell = -1;
    std::this_thread::sleep_for(kBetweenLooks);
    return s;
  };
  // Playing: the first version's cells follow one another.
  int firstCell = -1;
  bool playing = false;
  for (const Clock::time_point until = Clock::now() + 10s; Clock::now() < until && !playing;) {
    const Sample s = look(Clock::now());
    if (s.version == 0 && firstCell == -1) firstCell = s.cell;
    playing = s.version == 0 && firstCell != -1 && s.cell != firstCell;
  }
  ASSERT_TRUE(playing) << "the window did not come to play the sheet (first cell seen: " << firstCell << ")";

  // A rewrite a second, or once the one before is on screen where its decode
  // takes longer than that on a loaded machine (a rewrite during a decode
  // makes that decode's result be thrown away: it would never be shown).
  std::vector<Sample> samples;
  std::vector<double> rewrittenAt;
  const Clock::time_point looking = Clock::now();
  OutsideLoad outside;
  Clock::time_point rewriteDue = looking + kLookingBeforeRewrites;
  const Clock::time_point end = looking + kLookingAtMost;
  int newestSeen = 0;
  std::vector<double> firstShownAt(kVersions, 0);
  while (Clock::now() < end) {
    const int rewrites = static_cast<int>(rewrittenAt.size());
    if (rewrites < kVersions - 1 && newestSeen == rewrites && Clock::now() >= rewriteDue) {
      std::filesystem::copy_file(versions[rewrites + 1], sheet, std::filesystem::copy_options::overwrite_existing);
      rewrittenAt.push_back(msSince(looking, Clock::now()));
      rewriteDue = Clock::now() + kRewriteEvery;
    }
    samples.push_back(look(looking));
    if (samples.back().version > newestSeen) {
      newestSeen = samples.back().version;
      firstShownAt[newestSeen] = samples.back().after;
    }
    if (newestSeen == kVersions - 1 && samples.back().after > firstShownAt[newestSeen] + kWatchAfterLastShownMs) break;
  }
  outside.finish();
  ASSERT_EQ(static_cast<int>(rewrittenAt.size()), kVersions - 1) << "a rewrite was not shown within the time allowed";

  // Every rewrite shown, none after a later one, and no other colour at the
  // cell's place (no half-made sheet).
  int newestShown = 0;
  std::vector<bool> shownVersion(kVersions, false);
  int otherColours = 0;
  for (const Sample& s : samples) {
    if (s.version < 0) {
      ++otherColours;
      continue;
    }
    shownVersion[s.version] = true;
    EXPECT_GE(s.version, newestShown) << "an older version came back at " << s.before << " ms";
    newestShown = std::max(newestShown, s.version);
  }
  for (int v = 1; v < kVersions; ++v) {
    EXPECT_TRUE(shownVersion[v]) << "rewrite " << v << " (at " << rewrittenAt[v - 1] << " ms) was never shown";
  }
  EXPECT_EQ(otherColours, 0) << "looks that found neither a cell's colour nor any sheet's";

  // The cells in runs of looks that saw the same cell. A run's first and last
  // look bound from below how long the cell stayed: from the end of the first
  // look to the start of the last. The runs at both ends are cut by the
  // looking itself.
  struct Run {
    int cell;
    double shownFrom, shownUntil;
    double atLeastMs() const { return shownUntil - shownFrom; }
  };
  std::vector<Run> runs;
  for (const Sample& s : samples) {
    if (s.cell < 0) continue;
    if (runs.empty() || runs.back().cell != s.cell) runs.push_back(Run{s.cell, s.after, s.before});
    runs.back().shownUntil = s.before;
  }
  ASSERT_GE(runs.size(), 8u) << "too few cell changes seen over " << samples.size() << " looks";
  // No cell on screen longer than its time and one frame. While other
  // programs keep the processors busy, frames are woken late by that alone, up
  // to a few frames, and the pace cannot tell a reload's doing from theirs: a
  // pace broken then is said, and the test skips. A decode in the frame loop
  // stretches a cell by the decode's time, hundreds of milliseconds.
  const double cellMs = kFramesPerCell * kFrameMs;
  const double allowedMs = cellMs + kFrameMs;
  double longestBeforeMs = 0, longestMs = 0;
  for (size_t i = 1; i + 1 < runs.size(); ++i) {
    if (runs[i].shownUntil < rewrittenAt[0]) longestBeforeMs = std::max(longestBeforeMs, runs[i].atLeastMs());
    EXPECT_EQ(runs[i].cell, (runs[i - 1].cell + 1) % kCells) << "a cell was skipped before " << runs[i].shownFrom << " ms";
    longestMs = std::max(longestMs, runs[i].atLeastMs());
  }
  double slowestLookMs = 0;
  for (const Sample& s : samples) slowestLookMs = std::max(slowestLookMs, s.after - s.before);
  std::printf("%zu looks (slowest %.1f ms), %zu cells seen; the longest stayed at least %.1f ms, before the "
              "rewrites %.1f ms; allowed %.1f ms (a cell's time %.1f ms); %s\n",
              samples.size(), slowestLookMs, runs.size(), longestMs, longestBeforeMs, allowedMs, cellMs,
              outside.said().c_str());
  for (int v = 1; v < kVersions; ++v) {
    std::printf("rewrite %d at %.0f ms, first seen %.0f ms later\n", v, rewrittenAt[v - 1],
                firstShownAt[v] - rewrittenAt[v - 1]);
  }
  if (longestMs > allowedMs && outside.busy()) {
    GTEST_SKIP() << outside.said() << " while the cells were watched, and a cell stayed at least " << longestMs
                 << " ms (before any rewrite " << longestBeforeMs << " ms), allowed " << allowedMs
                 << " ms: the pace was not judged";
  }
  for (size_t i = 1; i + 1 < runs.size(); ++i) {
    EXPECT_LE(runs[i].atLeastMs(), allowedMs) << "cell " << runs[i].cell + 1 << " stayed at least "
                                              << runs[i].atLeastMs() << " ms from " << runs[i].shownFrom << " ms";
  }
}

}  // namespace
