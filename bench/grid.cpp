// The largest grid the rules allow: a 2000 x 2000 sheet cut into 999 x 999
// cells. Prints the time and memory of "次へ" (the cut), the time of one
// OrderScreen frame, and the time of going back and forth and the memory after
// 20 times.
#include <filesystem>

#include "bench_support.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "model/cells.h"

namespace {

constexpr int kCount = 999;

void clickNext() { clickAt(320, 385); }
void clickBack() { clickAt(240, 395); }

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kavrin-bench-grid-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string sheet = (dir / "sheet.png").string();
  writeBenchPng(sheet, 2000, 2000, [](int x, int y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8; });

  kitUseHeadless();
  if (programStart() != 0) return 1;
  headlessQueueDrop({sheet});
  runFrames(2);
  clickAt(260, 385);  // はい
  app.cols = kCount;
  app.rows = kCount;
  runFrames(2);

  // The cut alone, timed as "次へ" runs it.
  const long long before = residentBytes();
  double start = nowMs();
  const double startCpu = cpuMs(RUSAGE_SELF);
  useDefaultGrid(kCount, kCount, app.sheet->sizeX, app.sheet->sizeY);
  if (!cutCells()) {
    std::fprintf(stderr, "grid: no memory for the cells\n");
    return 1;
  }
  const double sliceMs = nowMs() - start;
  const double sliceCpuMs = cpuMs(RUSAGE_SELF) - startCpu;
  const long long cellBytes = residentBytes() - before;
  freeCells();
  printFigure("grid.slice", sliceMs, "ms");
  // Processor time alone: on a busy machine the wall time counts other programs' turns.
  printFigure("grid.slice.cpu", sliceCpuMs, "ms");
  printFigure("grid.bytes_per_cell", static_cast<double>(cellBytes) / (kCount * kCount), "B");

  clickNext();
  if (app.screen != OrderScreen || cellCount() != kCount * kCount) {
    std::fprintf(stderr, "grid: the order screen was not reached\n");
    return 1;
  }
  std::vector<double> frames;
  headlessMoveMouse(100, 200);
  for (int i = 0; i < 200; ++i) {
    start = nowMs();
    loopPass();
    frames.push_back(nowMs() - start);
  }
  printFigure("grid.order_frame.median", percentile(frames, 0.5), "ms");
  printFigure("grid.order_frame.p99", percentile(frames, 0.99), "ms");

  const long long first = residentBytes();
  constexpr int kRounds = 20;
  start = nowMs();
  for (int round = 0; round < kRounds; ++round) {
    clickBack();
    clickNext();
  }
  const double roundMs = (nowMs() - start) / kRounds;
  if (app.screen != OrderScreen) {
    std::fprintf(stderr, "grid: going back and forth lost its way\n");
    return 1;
  }
  // "前に戻る" and "次へ" again, with the frames they take.
  printFigure("grid.back_and_forth_round", roundMs, "ms");
  printFigure("grid.back_and_forth_growth", static_cast<double>(residentBytes() - first) / (1024 * 1024), "MiB");
  programShutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
