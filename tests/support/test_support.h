// Helpers for tests: temporary folders, image fixtures and replay runs of the
// real program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// A fresh folder under the system's temporary folder, removed with the object.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// 0xAARRGGBB pixels, rows from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
  // The colour without alpha, 0xRRGGBB.
  std::uint32_t rgb(int x, int y) const { return at(x, y) & 0xFFFFFF; }
};

Pixels solidPixels(int width, int height, std::uint32_t argb);
// Writes an 8-bit RGBA PNG.
void writePng(const std::string& path, const Pixels& pixels);
Pixels readPngFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// The shared test images, or an empty path when this checkout has none beside it.
std::filesystem::path sharedDir();

struct ReplayResult {
  int exitCode = -1;
  std::vector<nlohmann::json> states;  // one per `state` line
  std::string stdoutText;
  std::string stderrText;
};

// Runs `kavrin --replay` on the script in the given working folder.
ReplayResult runReplay(const std::string& script, const std::filesystem::path& workDir);
// As runReplay, with these options before --replay (such as --follow).
ReplayResult runReplayWith(const std::vector<std::string>& options, const std::string& script,
                           const std::filesystem::path& workDir);

// While it lives, kavrin as the tests start it finds no memory for
// calloc(count, size) after `skip` successful calls (a preloaded allocator).
struct FailingCalloc {
  FailingCalloc(std::size_t count, std::size_t size, int skip);
  ~FailingCalloc();
  FailingCalloc(const FailingCalloc&) = delete;
  FailingCalloc& operator=(const FailingCalloc&) = delete;
  bool hadSanitizerOptions = false;
  std::string sanitizerOptions;
};

// The variables that name the user's locale for messages (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) as a started program sees them: exactly these, the
// others unset.
using LocaleVariables = std::vector<std::pair<std::string, std::string>>;
// What every helper that starts kavrin gives it unless told otherwise, so that
// the suite runs alike under any caller's locale: a locale of no language.
extern const LocaleVariables kPinnedLocale;
// Sets them in this process; for a child between fork and exec.
void pinLocale(const LocaleVariables& variables);

// Runs kavrin with the given arguments (no shell) and returns its exit code.
int runKavrin(const std::vector<std::string>& args, const std::filesystem::path& workDir,
              std::string* stdoutText = nullptr, std::string* stderrText = nullptr,
              const LocaleVariables& locale = kPinnedLocale);

// The program started in this process on the headless backend, for tests that
// look at the kit or the state directly; shut down when the object goes.
struct HeadlessProgram {
  HeadlessProgram();
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;
  bool started = false;
};

// The back buffer as the kit holds it now (0x00RRGGBB).
std::uint32_t backBufferPixel(int x, int y);
