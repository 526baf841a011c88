// Loading a 4096 x 4096 PNG as a sheet (its graphic and its pixel image, as a
// drop does) against a plain libpng decode of the same file: time and peak memory.
// Each measurement runs in a child process of its own, so peaks do not mix.
#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "bench_support.h"
#include "kit/kit.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRuns = 5;

long long peakBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// The reference: libpng alone, to 8-bit BGRA rows in one buffer.
void decodeWithLibpng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) std::exit(2);
  image.format = PNG_FORMAT_BGRA;
  auto* pixels = static_cast<png_bytep>(std::malloc(PNG_IMAGE_SIZE(image)));
  if (!pixels || !png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) std::exit(2);
  std::free(pixels);
}

void loadAsSheet(const std::string& path) {
  int graphic = kitLoadGraphic(path.c_str());
  int pixelImage = kitLoadPixelImage(path.c_str());
  if (graphic == -1 || pixelImage == -1) std::exit(2);
  kitDeleteGraphic(graphic);
  kitDeletePixelImage(pixelImage);
}

struct Figures {
  double milliseconds;
  long long extraPeakBytes;
};

// Runs one load in a child; its time and how far it raised the peak above idle.
Figures measureInChild(const std::string& path, bool kavrin) {
  Figures figures{};
  const bool measured = runInChild(
      [&] {
        if (kavrin) {
          kitUseHeadless();
          if (kitStart() != 0) _exit(2);
        }
        long long idle = peakBytes();
        double start = nowMs();
        if (kavrin) {
          loadAsSheet(path);
        } else {
          decodeWithLibpng(path);
        }
        return Figures{nowMs() - start, peakBytes() - idle};
      },
      figures);
  if (!measured) std::exit(2);
  return figures;
}

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kavrin-bench-intake-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "sheet.png").string();
  // Gradients with some structure: compresses like a real sheet, not like noise.
  writeBenchPng(path, kSide, kSide, [](int x, int y) {
    return 0xFF000000u | ((x ^ y) & 0xFF) << 16 | ((x * 3 + y) & 0xFF) << 8 | ((x / 16 + y / 16) & 0xFF);
  });
  std::vector<double> reference, ours;
  long long referencePeak = 0, ourPeak = 0;
  for (int run = 0; run < kRuns; ++run) {
    Figures r = measureInChild(path, false);
    Figures k = measureInChild(path, true);
    reference.push_back(r.milliseconds);
    ours.push_back(k.milliseconds);
    referencePeak = std::max(referencePeak, r.extraPeakBytes);
    ourPeak = std::max(ourPeak, k.extraPeakBytes);
  }
  const double decoded = static_cast<double>(kSide) * kSide * 4;
  const double referenceMs = percentile(reference, 0.5);
  const double ourMs = percentile(ours, 0.5);
  printFigure("intake.libpng", referenceMs, "ms");
  printFigure("intake.kavrin", ourMs, "ms");
  printFigure("intake.vs_libpng", ourMs / referenceMs, "x");
  printFigure("intake.peak_libpng", referencePeak / decoded, "x_decoded");
  printFigure("intake.peak_kavrin", ourPeak / decoded, "x_decoded");
  std::filesystem::remove_all(dir);
  return 0;
}
