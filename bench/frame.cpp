// Time of one frame (logic, drawing and the headless present) on the drop
// screen and on the playback screen with a large sheet.
#include <filesystem>

#include "bench_support.h"
#include "kit/kit.h"
#include "model/app_state.h"

namespace {

constexpr int kFrames = 2000;

void measure(const char* name) {
  std::vector<double> samples;
  samples.reserve(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    double start = nowMs();
    loopPass();
    samples.push_back(nowMs() - start);
  }
  std::string base = std::string("frame.") + name;
  printFigure((base + ".median").c_str(), percentile(samples, 0.5), "ms");
  printFigure((base + ".p99").c_str(), percentile(samples, 0.99), "ms");
}

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kavrin-bench-frame-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string sheet = (dir / "sheet.png").string();
  // A 2048 x 2048 sheet of 4 x 4 cells, each 512 x 512: the played cell fills
  // most of the window's left half and beyond.
  writeBenchPng(sheet, 2048, 2048, [](int x, int y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40; });

  kitUseHeadless();
  if (programStart() != 0) return 1;
  runFrames(10);
  measure("drop");

  headlessQueueDrop({sheet});
  runFrames(2);
  clickAt(260, 385);  // はい
  app.cols = 4;
  app.rows = 4;
  clickAt(320, 385);  // 次へ
  for (int cell = 0; cell < 16; ++cell) clickAt(app.viewLeft - 160 + (cell % 4) * 80 + 40, app.viewTop + (cell / 4) * 60 + 30);
  clickAt(60, 395);  // スタート
  runFrames(2);
  clickAt(480, 275);  // the loop switch, then 再　生: the animation runs all along
  clickAt(400, 405);
  headlessMoveMouse(600, 470);
  if (app.screen != PlaybackScreen || app.playState != PlayingLoop) {
    std::fprintf(stderr, "frame: the playback screen was not reached (screen %d, play state %d)\n", app.screen, app.playState);
    return 1;
  }
  measure("playback");
  programShutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
