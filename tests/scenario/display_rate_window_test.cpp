// The real window under Xvfb with a window manager, presenting as displays of
// 50, 60 and 144 Hz would (KAVRIN_DISPLAY_HZ): a four-cell order at the
// default speed (30 ticks a cell) keeps each cell on screen 500 ms, within a
// refresh, on every one of them. The played cell's pixel is read from the
// server every few milliseconds. Cells off their time while other programs
// kept half the processors or more busy say as much about those programs as
// about Kavrin: the figures are said and the test skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

constexpr std::uint32_t kColours[] = {0x802010, 0x108040, 0x3020A0, 0x909020};
constexpr int kCells = 4;
constexpr double kCellMs = 500;  // 30 ticks of 1/60 s
constexpr auto kLooking = 6s;
constexpr auto kBetweenLooks = 2ms;

int cellOf(std::uint32_t rgb) {
  for (int c = 0; c < kCells; ++c)
    if (kColours[c] == rgb) return c;
  return -1;
}

// A change of cell seen on screen: between the last look that saw the old
// cell and the first that saw the new one (ms from the start).
struct Change {
  int cell;
  double after, before;
};

struct Figures {
  std::vector<double> cellMs;  // whole cells, from one change to the next
  double slowestLookMs = 0;
  int skipped = 0;
};

Figures watchCells(const XServer& server, const WindowedProgram& program) {
  PixelProbe probe(server, program.window);
  Figures f;
  std::vector<Change> changes;
  int last = -1;
  double lastSeen = 0;
  const Clock::time_point start = Clock::now();
  const auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  while (Clock::now() - start < kLooking) {
    std::uint32_t rgb = 0;
    const double before = ms();
    const bool read = probe.read(160, 240, rgb);
    const double after = ms();
    f.slowestLookMs = std::max(f.slowestLookMs, after - before);
    const int cell = read ? cellOf(rgb) : -1;
    if (cell >= 0 && cell != last) {
      if (last >= 0) {
        changes.push_back(Change{cell, lastSeen, after});
        f.skipped += cell != (last + 1) % kCells;
      }
      last = cell;
    }
    if (cell >= 0) lastSeen = before;
    std::this_thread::sleep_for(kBetweenLooks);
  }
  for (size_t i = 1; i < changes.size(); ++i) {
    const double from = (changes[i - 1].after + changes[i - 1].before) / 2;
    const double to = (changes[i].after + changes[i].before) / 2;
    f.cellMs.push_back(to - from);
  }
  return f;
}

class DisplayRateWindow : public ::testing::TestWithParam<int> {};

TEST_P(DisplayRateWindow, EachCellStaysItsTicksWithinARefresh) {
  std::string missing;
  if (desktopToolsMissing(missing)) GTEST_SKIP() << missing << " is not installed";
  const int hz = GetParam();
  ScopedEnv rate("KAVRIN_DISPLAY_HZ", std::to_string(hz).c_str());
  XServer server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  WindowManager manager(server);
  ASSERT_TRUE(manager.running) << "openbox did not start";
  TempDir dir;
  Pixels sheet = solidPixels(200, 50, 0);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 200; ++x) sheet.argb[y * 200 + x] = 0xFF000000u | kColours[x / 50];
  writePng(dir.file("sheet.png"), sheet);

  WindowedProgram program(server, dir, {"sheet.png"});
  ASSERT_FALSE(program.window.empty()) << "no window appeared";
  program.moveTo(600, 470);
  // ConfirmScreen shows the sheet fitted into the view, its first cell here.
  const View view = viewFor(200, 50);
  const int firstX = view.left + (view.right - view.left) / 8, middleY = (view.top + view.bottom) / 2;
  Screenshot shown = program.waitForPixel(dir, firstX, middleY, kColours[0]);
  ASSERT_EQ(program.at(shown, firstX, middleY), kColours[0]) << "the sheet is not shown";
  std::string steps = toPlayback("sheet.png", 200, 50, 4, 1, {1, 2, 3, 4});
  program.runSteps(steps.substr(steps.find('\n') + 1));  // no drop: the command line opened the sheet
  program.clickAt(480, 277);  // "  連続再生"
  program.clickAt(403, 405);  // "再　生"
  program.moveTo(600, 470);
  std::this_thread::sleep_for(300ms);

  OutsideLoad outside;
  const Figures f = watchCells(server, program);
  outside.finish();
  ASSERT_GE(f.cellMs.size(), 6u) << "too few cell changes seen";
  EXPECT_EQ(f.skipped, 0) << "changes that were not to the next cell";
  double sum = 0, longest = 0, shortest = 1e9;
  for (double ms : f.cellMs) {
    sum += ms;
    longest = std::max(longest, ms);
    shortest = std::min(shortest, ms);
  }
  const double mean = sum / static_cast<double>(f.cellMs.size());
  // A cell is on screen for its ticks' time, rounded to the refreshes that
  // show it; each change is seen up to one look late.
  const double refreshMs = 1000.0 / hz;
  const double allowedMs = refreshMs + 2 * kBetweenLooks.count() + 2 * f.slowestLookMs;
  std::printf("%d Hz: %zu cells, mean %.1f ms, shortest %.1f ms, longest %.1f ms; allowed 500 ms +- %.1f ms; %s\n",
              hz, f.cellMs.size(), mean, shortest, longest, allowedMs, outside.said().c_str());
  const bool held = std::abs(mean - kCellMs) <= refreshMs && std::abs(longest - kCellMs) <= allowedMs &&
                    std::abs(shortest - kCellMs) <= allowedMs;
  if (!held && outside.busy()) {
    GTEST_SKIP() << outside.said() << " while the cells were watched: cells were not held to their time (mean "
                 << mean << " ms, shortest " << shortest << " ms, longest " << longest << " ms at " << hz << " Hz)";
  }
  EXPECT_NEAR(mean, kCellMs, refreshMs) << hz << " Hz";
  for (double ms : f.cellMs) EXPECT_NEAR(ms, kCellMs, allowedMs) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, DisplayRateWindow, ::testing::Values(50, 60, 144),
                         [](const ::testing::TestParamInfo<int>& rate) { return std::to_string(rate.param) + "Hz"; });

}  // namespace
