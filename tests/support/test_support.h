// Helpers for tests: temporary folders, image fixtures, the built files, and
// runs of the real program and other programs, each with a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// A fresh folder under the system's temporary folder (or under `parent`),
// removed with the object.
struct TempDir {
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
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

// The shared test images and tools named by KAVRIN_SHARED_DIR (ctest sets it
// to ../shared beside the checkout), or an empty path when there are none.
std::filesystem::path sharedDir();

// A file of the build, found from this test program's own place as the build
// lays them out, so that a copied build runs its own files wherever it lies.
std::filesystem::path builtFile(const std::string& relative);
std::string kavrinBinary();

// Sets (or, with null, removes) an environment variable of the tests' own
// process for the object's life.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  std::string name;
  std::string saved;
  bool hadValue = false;
};

// The variables that name the user's locale for messages (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) as a started program sees them: exactly these, the
// others unset.
using LocaleVariables = std::vector<std::pair<std::string, std::string>>;
// What every helper that starts a program gives it unless told otherwise, so
// that the suite runs alike under any caller's locale: a locale of no language.
extern const LocaleVariables kPinnedLocale;
// Sets them in this process; for a child between fork and exec.
void pinLocale(const LocaleVariables& variables);

// How a test starts a program: in `locale` (the pinned one unless a test is
// about the locale), with `env` on top of that.
struct Launch {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up on PATH
  std::filesystem::path workDir;  // empty: the tests' own
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset;  // variables removed
  LocaleVariables locale = kPinnedLocale;
  bool asNobody = false;           // started as the user nobody (the tests then run as root)
};

// Exit codes of a child that never became the program; its standard error says why.
constexpr int kChildSetupFailed = 125;  // the user or the working folder could not be switched
constexpr int kChildExecFailed = 127;   // the program could not be started

// Starts the program with these standard streams (-1: the tests' own).
pid_t startProgram(const Launch& launch, int stdinFd = -1, int stdoutFd = -1, int stderrFd = -1);

// Waits at most `limit` for the child to end and reaps it (pid becomes -1):
// its exit code, 128 + the signal that ended it; -1 while it still runs.
int waitForExit(pid_t& pid, std::chrono::milliseconds limit);
// Stops a child: SIGTERM, a short wait for it to end, then SIGKILL.
void stopProcess(pid_t& pid);

// A program run to its end, with its output.
struct ChildRun {
  int exitCode = -1;
  bool timedOut = false;  // stopped after the limit; exitCode is then -1
  std::string out;
  std::string err;
};
// Runs the program with nothing on its standard input, stopping it after `limit`.
ChildRun runToEnd(const Launch& launch, std::chrono::milliseconds limit);

// How long one run of kavrin may take before the test gives up on it (a
// sanitizer build on a loaded machine is slow).
constexpr std::chrono::seconds kKavrinRunLimit{200};

// The built kavrin with these arguments in workDir.
Launch kavrinLaunch(const std::vector<std::string>& args, const std::filesystem::path& workDir);
// Runs kavrin to its end; a sanitizer report from it, or a run that had to be
// stopped, fails the test.
ChildRun runKavrin(const Launch& launch);
// Runs kavrin with the given arguments and returns its exit code.
int runKavrin(const std::vector<std::string>& args, const std::filesystem::path& workDir,
              std::string* stdoutText = nullptr, std::string* stderrText = nullptr,
              const LocaleVariables& locale = kPinnedLocale);
// Runs `kavrin --export` with these arguments; its exit code, its standard
// error into err.
int runExport(const std::vector<std::string>& args, const std::filesystem::path& workDir,
              std::string* err = nullptr);

struct ReplayResult {
  int exitCode = -1;
  std::vector<nlohmann::json> states;  // one per `state` line
  std::string stdoutText;
  std::string stderrText;
};
ReplayResult replayResult(const ChildRun& run);

// Runs `kavrin --replay` on the script in the given working folder.
ReplayResult runReplay(const std::string& script, const std::filesystem::path& workDir);
// As runReplay, with these options before --replay (such as --follow).
ReplayResult runReplayWith(const std::vector<std::string>& options, const std::string& script,
                           const std::filesystem::path& workDir);

// A fault library of the build to preload into kavrin. The loader splits
// LD_PRELOAD at blanks and colons, so the library is copied into a fresh folder
// whose path holds neither, wherever the build lies.
struct PreloadedLibrary {
  explicit PreloadedLibrary(const std::string& builtName);
  TempDir dir;
  std::string name;
  std::string path;    // the copy
  std::string marker;  // where the library announces itself (support/preload_marker.h)
  // LD_PRELOAD, the marker's name and the sanitizer's consent to come second.
  std::vector<std::pair<std::string, std::string>> environment() const;
  // "" when the runs since the last call loaded the library and, if
  // faultExpected, it made its fault; else what did not happen.
  std::string whyNoEffect(bool faultExpected);
};

// While it lives, kavrin as the tests start it finds no memory for
// calloc(count, size) after `skip` successful calls (a preloaded allocator).
// A test in which no such call was refused fails.
struct FailingCalloc {
  FailingCalloc(std::size_t count, std::size_t size, int skip);
  ~FailingCalloc();
  FailingCalloc(const FailingCalloc&) = delete;
  FailingCalloc& operator=(const FailingCalloc&) = delete;
  PreloadedLibrary library;
  std::vector<std::unique_ptr<ScopedEnv>> settings;
};

// The program started in this process on the headless backend, for tests that
// look at the kit or the state directly, in the C locale as every started
// program; shut down when the object goes.
struct HeadlessProgram {
  HeadlessProgram();
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;
  ScopedEnv lang{"LANG", "C"};
  ScopedEnv allCategories{"LC_ALL", "C"};
  ScopedEnv languages{"LANGUAGE", nullptr};
  bool started = false;
};

// The back buffer as the kit holds it now (0x00RRGGBB).
std::uint32_t backBufferPixel(int x, int y);
