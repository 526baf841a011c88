// "All" on the largest grid the rules allow: a 2000 x 2000 sheet cut into
// 999 x 999 cells. Prints the time of the frame in which the A key appends
// every cell that shows something: on a sheet where only the last row shows
// (every cell is looked at, nearly all of them empty), and on an opaque one
// (the order is full after 108 cells); and on the whole sheet as one clear
// cell (every pixel looked at). Each time beside a frame without a key before
// it, and the frame of Backspace, which unmarks every cell.
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "model/cells.h"

namespace {

constexpr int kCount = 999;
constexpr int kSheetSize = 2000;

// The frame in which the key goes down, in ms.
double keyFrame(int key) {
  headlessSetKey(key, true);
  const double start = nowMs();
  loopPass();
  const double ms = nowMs() - start;
  headlessSetKey(key, false);
  runFrames(1);
  return ms;
}

// From the drop to the order screen of a count x count cut; false when it was not reached.
bool toOrderScreen(const std::string& sheet, int count) {
  headlessQueueDrop({sheet});
  runFrames(2);
  clickAt(260, 385);  // はい
  app.cols = count;
  app.rows = count;
  runFrames(2);
  clickAt(320, 385);  // 次へ
  return app.screen == OrderScreen && cellCount() == count * count;
}

struct Frames {
  double plain = -1;  // a frame without a key, for comparison
  double all = -1;    // ms; -1 when the order screen was not reached
  double clear = -1;
  int entries = 0;
};

// A program of its own for each sheet, in a child process.
Frames measure(const std::string& sheet, int count) {
  Frames frames;
  kitUseHeadless();
  if (programStart() != 0) return frames;
  headlessMoveMouse(600, 470);
  if (toOrderScreen(sheet, count)) {
    const double start = nowMs();
    loopPass();
    frames.plain = nowMs() - start;
    frames.all = keyFrame(KitKeyA);
    frames.entries = app.sequenceCount;
    frames.clear = keyFrame(KitKeyBackspace);
  }
  programShutdown();
  return frames;
}

}  // namespace

int main() {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kavrin-bench-order-all-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string sparse = (dir / "sparse.png").string();
  const std::string dense = (dir / "dense.png").string();
  const std::string clear = (dir / "clear.png").string();
  // Cells are 2 x 2 pixels: the last row of cells covers rows 1996 and 1997.
  writeBenchPng(sparse, kSheetSize, kSheetSize, [](int x, int y) { return y >= 1996 ? 0xFF800000u | (x & 0xFF) : 0u; });
  writeBenchPng(dense, kSheetSize, kSheetSize, [](int x, int y) { return 0xFF008000u | (x & 0xFF) << 16 | (y & 0xFF); });
  writeBenchPng(clear, kSheetSize, kSheetSize, [](int, int) { return 0u; });

  int status = 0;
  struct Case {
    const char* name;
    std::string path;
    int count;    // cells across and down
    int entries;  // what All appends
  };
  const Case cases[] = {{"sparse", sparse, kCount, 108}, {"dense", dense, kCount, 108}, {"whole_clear", clear, 1, 0}};
  for (const auto& [name, path, count, entries] : cases) {
    Frames frames;
    if (!runInChild([&] { return measure(path, count); }, frames) || frames.all < 0 || frames.entries != entries) {
      std::fprintf(stderr, "order_all: All on the %s sheet appended %d entries, not %d\n", name, frames.entries,
                   entries);
      status = 1;
      continue;
    }
    printFigure((std::string("order_all.") + name + "_plain_frame").c_str(), frames.plain, "ms");
    printFigure((std::string("order_all.") + name + "_frame").c_str(), frames.all, "ms");
    printFigure((std::string("order_all.") + name + "_clear_frame").c_str(), frames.clear, "ms");
  }
  std::filesystem::remove_all(dir);
  return status;
}
