// Guessing the grid of a sheet from its pixels: a 4096 x 4096 sheet of
// figures apart on transparent pixels (read from its gutters) and one of
// opaque frames edge to edge (read from its period), median of several runs,
// wall and processor time; then a 16384 x 16384 sheet, the largest the
// program loads, with the memory the guess adds to its pixels. Goal: under
// 100 ms at 4096 x 4096.
#include <optional>

#include "bench_support.h"
#include "guess/grid_guess.h"

namespace {

constexpr int kRuns = 7;

std::vector<std::uint32_t> figuresApart(int side, int cell) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(side) * side, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int cx = x % cell - cell / 2, cy = y % cell - cell / 2, r = cell / 3 + (x / cell + y / cell) % 5;
      if (cx * cx + cy * cy < r * r) pixels[static_cast<size_t>(y) * side + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF);
    }
  }
  return pixels;
}

std::vector<std::uint32_t> framesEdgeToEdge(int side, int cell) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int cx = x % cell - cell / 2, cy = y % cell - cell / 2, frame = x / cell + y / cell;
      const int glow = std::max(0, 255 - (cx * cx + cy * cy) / (8 + frame % 7));
      pixels[static_cast<size_t>(y) * side + x] = 0xFF000000u | glow << 16 | (x % cell) << 8 | 0x30;
    }
  }
  return pixels;
}

struct Timing {
  double wallMs;
  double cpuMs;
  bool found;
};

Timing timeGuess(const std::vector<std::uint32_t>& pixels, int side) {
  std::vector<double> walls, cpus;
  bool found = true;
  for (int run = 0; run < kRuns; ++run) {
    const double wall = nowMs(), cpu = cpuMs(RUSAGE_SELF);
    found = guessGrid({pixels.data(), side, side, side}, std::nullopt).found() && found;
    walls.push_back(nowMs() - wall);
    cpus.push_back(cpuMs(RUSAGE_SELF) - cpu);
  }
  return {percentile(walls, 0.5), percentile(cpus, 0.5), found};
}

struct Large {
  double wallMs;
  double addedMb;
  bool found;
};

}  // namespace

int main() {
  struct Kind {
    const char* name;
    std::vector<std::uint32_t> (*make)(int side, int cell);
  };
  for (const Kind& kind : {Kind{"gutters", figuresApart}, Kind{"touching", framesEdgeToEdge}}) {
    const char* name = kind.name;
    const Timing t = timeGuess(kind.make(4096, 128), 4096);
    if (!t.found) std::fprintf(stderr, "guess: no grid found in the 4096 x 4096 %s sheet\n", name);
    printFigure((std::string("guess.4096.") + name).c_str(), t.wallMs, "ms");
    printFigure((std::string("guess.4096.") + name + ".cpu").c_str(), t.cpuMs, "ms");
  }
  Large large{};
  const bool measured = runInChild(
      [] {
        constexpr int kSide = 16384;
        const std::vector<std::uint32_t> pixels = figuresApart(kSide, 256);
        const long long before = residentBytes();
        const double start = nowMs();
        const bool found = guessGrid({pixels.data(), kSide, kSide, kSide}, std::nullopt).found();
        return Large{nowMs() - start, static_cast<double>(residentBytes() - before) / (1024 * 1024), found};
      },
      large);
  if (!measured) {
    std::fprintf(stderr, "guess: the 16384 x 16384 sheet could not be measured\n");
    return 1;
  }
  printFigure("guess.16384", large.wallMs, "ms");
  printFigure("guess.16384.added_memory", large.addedMb, "MB");
  return large.found ? 0 : 1;
}
