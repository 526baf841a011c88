// Small helpers shared by the benchmark programs.
#pragma once

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "shell/main_loop.h"

inline double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The value below which the given fraction of the samples lie.
inline double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  size_t index = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(index, samples.size() - 1)];
}

// Resident memory of this process now, in bytes.
inline long long residentBytes() {
  long long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// Processor time, user and system, in ms: of this process (RUSAGE_SELF) or of
// its children that were waited for (RUSAGE_CHILDREN).
inline double cpuMs(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs measure() in a child process of its own, so that its memory starts
// fresh and its peak is its own, and passes back what it returned (a plain
// struct). measure may end the child with _exit(2) when it cannot run. False
// when no result came back (the child ended early or was killed).
template <typename Result, typename Measure>
bool runInChild(Measure measure, Result& result) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const Result measured = measure();
    _exit(write(fds[1], &measured, sizeof measured) == sizeof measured ? 0 : 2);
  }
  close(fds[1]);
  const bool received = child > 0 && read(fds[0], &result, sizeof result) == sizeof result;
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return received;
}

// Writes an RGBA PNG whose pixels come from colour(x, y) (0xAARRGGBB).
template <typename Colour>
bool writeBenchPng(const std::string& path, int width, int height, Colour colour) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = colour(x, y);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// Writes the picture as an indexed PNG (a palette of at most 256 colours, alpha in it), as
// pixel-art sheets are often kept; false when it has more colours.
template <typename Colour>
bool writeBenchIndexedPng(const std::string& path, int width, int height, Colour colour) {
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> indices(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = colour(x, y);
      size_t index = 0;
      while (index < palette.size() && palette[index] != pixel) ++index;
      if (index == palette.size()) {
        if (palette.size() == 256) return false;
        palette.push_back(pixel);
      }
      indices[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(index);
    }
  }
  std::vector<std::uint8_t> colourMap;
  for (const std::uint32_t entry : palette) {
    for (const int shift : {16, 8, 0, 24}) colourMap.push_back(static_cast<std::uint8_t>(entry >> shift));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(palette.size());
  return png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, colourMap.data()) != 0;
}

// Input as a user gives it, frame by frame.
inline void runFrames(int count) {
  for (int i = 0; i < count; ++i) loopPass();
}

inline void clickAt(int x, int y) {
  headlessMoveMouse(x, y);
  headlessSetMouseButton(KitMouseLeft, true);
  runFrames(1);
  headlessSetMouseButton(KitMouseLeft, false);
  runFrames(1);
}

inline void printFigure(const char* name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name, value, unit);
}
