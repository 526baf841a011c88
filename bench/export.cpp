// Exporting 108 entries of 128 x 128 cells (a 12 x 9 sheet of pixel art on a
// transparent ground) to GIF, animated WebP and animated PNG with
// `kavrin --export`, beside ImageMagick's convert, libwebp's img2webp and
// apngasm making the same files from the same frames (written by the export as
// PNG frames, indexed), in the same run. The WebP is also made from the sheet
// kept as an indexed PNG, as the frames the others read are: its decoding is
// then the same work as theirs.
// Figures are medians of five runs of each program, its start included: the
// processor time it used (user + system, which a busy shared machine does not
// inflate) and the wall time. ImageMagick runs on one thread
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
constexpr int kRuns = 5;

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

Timing medianOfRuns(const std::string& command) {
  std::vector<double> cpu, wall;
  for (int i = 0; i < kRuns; ++i) {
    const Timing timing = runTimed(command);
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

// The figures of command and of what it wrote, beside ours, with the ratios;
// returns command's timing.
Timing compare(const char* name, const char* tool, const std::string& command, const std::string& output,
               const Timing& ours, double ourSize) {
  const Timing theirs = medianOfRuns(command);
  const double size = fileSize(output);
  printTiming(std::string("export.") + name + "." + tool, theirs, size);
  const std::string ratio = std::string("export.") + name + ".vs_" + tool;
  printFigure((ratio + ".cpu").c_str(), ours.cpu / theirs.cpu, "x");
  printFigure((ratio + ".wall").c_str(), ours.wall / theirs.wall, "x");
  printFigure((ratio + ".size").c_str(), ourSize / size, "x");
  return theirs;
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

  const Timing gifTime = medianOfRuns(exportCommand + "kavrin.gif" + source);
  const double gifSize = fileSize(dir + "/kavrin.gif");
  printTiming("export.gif", gifTime, gifSize);
  const Timing webpTime = medianOfRuns(exportCommand + "kavrin.webp" + source);
  const double webpSize = fileSize(dir + "/kavrin.webp");
  printTiming("export.webp", webpTime, webpSize);
  const std::string indexedSource = " indexed.png" + source.substr(source.find(" --grid"));
  const Timing indexedWebpTime = medianOfRuns(exportCommand + "kavrin-indexed.webp" + indexedSource);
  printTiming("export.webp.indexed_sheet", indexedWebpTime, fileSize(dir + "/kavrin-indexed.webp"));
  const Timing apngTime = medianOfRuns(exportCommand + "kavrin.apng" + source);
  const double apngSize = fileSize(dir + "/kavrin.apng");
  printTiming("export.apng", apngTime, apngSize);

  if (access("/usr/bin/convert", X_OK) == 0) {
    compare("gif", "convert",
            "MAGICK_THREAD_LIMIT=1 /usr/bin/convert -delay 50 -loop 0 -dispose background " + frames + " " + dir +
                "/convert.gif",
            dir + "/convert.gif", gifTime, gifSize);
  } else {
    std::fprintf(stderr,
                 "export bench: ImageMagick's convert is not installed (package imagemagick); no GIF comparison\n");
  }
  if (access("/usr/bin/img2webp", X_OK) == 0) {
    const Timing img2webp =
        compare("webp", "img2webp",
                "/usr/bin/img2webp -loop 0 -lossless -d 500 " + frames + " -o " + dir + "/img2webp.webp > /dev/null 2>&1",
                dir + "/img2webp.webp", webpTime, webpSize);
    printFigure("export.webp.indexed_sheet.vs_img2webp.cpu", indexedWebpTime.cpu / img2webp.cpu, "x");
  } else {
    std::fprintf(stderr, "export bench: img2webp is not installed (package webp); no WebP comparison\n");
  }
  if (access("/usr/bin/apngasm", X_OK) == 0) {
    compare("apng", "apngasm", "/usr/bin/apngasm " + dir + "/apngasm.png " + frames + " 30 60 > /dev/null 2>&1",
            dir + "/apngasm.png", apngTime, apngSize);
  } else {
    std::fprintf(stderr, "export bench: apngasm is not installed (package apngasm); no APNG comparison\n");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
