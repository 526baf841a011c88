// Exporting 108 entries of 128 x 128 cells (a 12 x 9 sheet of pixel art on a
// transparent ground) to GIF, animated WebP and animated PNG with
// `kavrin --export`, beside ImageMagick's convert, libwebp's img2webp and
// apngasm making the same files from the same frames (written by the export as
// PNG frames, indexed), in the same run. The WebP is also made from the sheet
// kept as an indexed PNG, as the frames the others read are: its decoding is
// then the same work as theirs.
// Figures are medians of nine runs of each program, its start included: the
// processor time it used (user + system, which a busy shared machine does not
// inflate) and the wall time. Where another program makes the same file, the
// two run by turns and a ratio is the median of each pair's: this machine's
// processors change speed from one second to the next, by a third at times,
// and the two runs of a pair see the same speed. ImageMagick runs on one thread
// (MAGICK_THREAD_LIMIT=1): its threads only wait on each other on a busy machine.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr int kCell = 128;
constexpr int kCols = 12;
constexpr int kRows = 9;
constexpr int kEntries = kCols * kRows;
constexpr int kRuns = 9;

// Cell n: a round figure with an outline and a highlight, moving and
// changing its colour from cell to cell; 16 colours in all.
std::uint32_t sheetPixel(int x, int y) {
  const int cell = (y / kCell) * kCols + x / kCell;
  const int cx = x % kCell, cy = y % kCell;
  const int figureX = 40 + (cell * 7) % 48, figureY = 40 + (cell * 5) % 48;
  const int dx = cx - figureX, dy = cy - figureY;
  const int distance = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  static const std::uint32_t body[] = {0xFFE04010, 0xFF2080C0, 0xFF30A040, 0xFFC0A020,
                                       0xFF8040C0, 0xFF40C0C0, 0xFFC04080, 0xFF808080};
  if (distance < 26) {
    if (dx > 4 && dx < 12 && dy > -12 && dy < -4) return 0xFFFFFFFF;
    return body[(cell / 3) % 8];
  }
  if (distance < 30) return 0xFF101010;
  if (cy > 110) return (cx / 8 + cell) % 2 ? 0xFF406020 : 0xFF305018;  // the ground
  return 0;
}

struct Timing {
  double cpu = 0;  // ms of processor time
  double wall = 0;
};

Timing runTimed(const std::string& command) {
  const double cpuBefore = cpuMs(RUSAGE_CHILDREN);
  const double start = nowMs();
  const int status = std::system(command.c_str());
  Timing timing{cpuMs(RUSAGE_CHILDREN) - cpuBefore, nowMs() - start};
  if (status != 0) {
    std::fprintf(stderr, "export bench: failed: %s\n", command.c_str());
    std::exit(1);
  }
  return timing;
}

Timing medianOf(const std::vector<Timing>& runs) {
  std::vector<double> cpu, wall;
  for (const Timing& timing : runs) {
    cpu.push_back(timing.cpu);
    wall.push_back(timing.wall);
  }
  return Timing{percentile(cpu, 0.5), percentile(wall, 0.5)};
}

double fileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0.0;
}

std::string kavrinPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "kavrin";
  self[length] = '\0';
  return (std::filesystem::path(self).parent_path().parent_path() / "kavrin").string();
}

void printTiming(const std::string& prefix, const Timing& timing, double size) {
  printFigure((prefix + ".cpu").c_str(), timing.cpu, "ms");
  printFigure((prefix + ".wall").c_str(), timing.wall, "ms");
  printFigure((prefix + ".size").c_str(), size, "bytes");
}

// One export of ours: the command that makes it and the file it writes.
struct Made {
  std::string command;
  std::string output;
};

// Runs ours, and the tool's command where the tool is installed, by turns;
// prints the figures of each and the ratios.
void compare(const std::string& name, const Made& ours, const char* tool, const std::string& toolPath,
             const char* package, const Made& theirs) {
  const bool installed = access(toolPath.c_str(), X_OK) == 0;
  std::vector<Timing> ourRuns, theirRuns;
  std::vector<double> cpuRatios, wallRatios;
  for (int i = 0; i < kRuns; ++i) {
    ourRuns.push_back(runTimed(ours.command));
    if (!installed) continue;
    theirRuns.push_back(runTimed(theirs.command));
    cpuRatios.push_back(ourRuns.back().cpu / theirRuns.back().cpu);
    wallRatios.push_back(ourRuns.back().wall / theirRuns.back().wall);
  }
  const double ourSize = fileSize(ours.output);
  printTiming("export." + name, medianOf(ourRuns), ourSize);
  if (!installed) {
    std::fprintf(stderr, "export bench: %s is not installed (package %s); no comparison for %s\n", tool, package,
                 name.c_str());
    return;
  }
  printTiming("export." + name + "." + tool, medianOf(theirRuns), fileSize(theirs.output));
  const std::string ratio = "export." + name + ".vs_" + tool;
  printFigure((ratio + ".cpu").c_str(), percentile(cpuRatios, 0.5), "x");
  printFigure((ratio + ".wall").c_str(), percentile(wallRatios, 0.5), "x");
  printFigure((ratio + ".size").c_str(), ourSize / fileSize(theirs.output), "x");
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kavrin-bench-export-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string sheet = dir + "/sheet.png";
  if (!writeBenchPng(sheet, kCell * kCols, kCell * kRows, sheetPixel)) return 1;
  if (!writeBenchIndexedPng(dir + "/indexed.png", kCell * kCols, kCell * kRows, sheetPixel)) return 1;
  std::string order;
  for (int i = 1; i <= kEntries; ++i) order += (i > 1 ? "," : "") + std::to_string(i);
  const std::string kavrin = kavrinPath();
  const std::string exportCommand = "cd " + dir + " && " + kavrin + " --export ";
  const std::string source =
      " sheet.png --grid " + std::to_string(kCols) + "x" + std::to_string(kRows) + " --order " + order;

  // The frames the other tools start from; 30 frames a cell is 50/100 s.
  runTimed(exportCommand + "frames/" + source);
  const std::string frames = dir + "/frames/frame_*.png";

  const Made convert{"MAGICK_THREAD_LIMIT=1 /usr/bin/convert -delay 50 -loop 0 -dispose background " + frames +
                         " " + dir + "/convert.gif",
                     dir + "/convert.gif"};
  compare("gif", {exportCommand + "kavrin.gif" + source, dir + "/kavrin.gif"}, "convert", "/usr/bin/convert",
          "imagemagick", convert);
  const Made img2webp{
      "/usr/bin/img2webp -loop 0 -lossless -d 500 " + frames + " -o " + dir + "/img2webp.webp > /dev/null 2>&1",
      dir + "/img2webp.webp"};
  compare("webp", {exportCommand + "kavrin.webp" + source, dir + "/kavrin.webp"}, "img2webp", "/usr/bin/img2webp",
          "webp", img2webp);
  const std::string indexedSource = " indexed.png" + source.substr(source.find(" --grid"));
  compare("webp.indexed_sheet", {exportCommand + "kavrin-indexed.webp" + indexedSource, dir + "/kavrin-indexed.webp"},
          "img2webp", "/usr/bin/img2webp", "webp", img2webp);
  const Made apngasm{"/usr/bin/apngasm " + dir + "/apngasm.png " + frames + " 30 60 > /dev/null 2>&1",
                     dir + "/apngasm.png"};
  compare("apng", {exportCommand + "kavrin.apng" + source, dir + "/kavrin.apng"}, "apngasm", "/usr/bin/apngasm",
          "apngasm", apngasm);
  std::filesystem::remove_all(dir);
  return 0;
}
