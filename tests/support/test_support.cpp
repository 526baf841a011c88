#include "support/test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kavrin-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

Pixels solidPixels(int width, int height, std::uint32_t argb) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.argb.assign(static_cast<size_t>(width) * height, argb);
  return p;
}

void writePng(const std::string& path, const Pixels& pixels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("png write failed");
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(pixels.width) * 4);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      std::uint32_t p = pixels.at(x, y);
      row[x * 4 + 0] = (p >> 16) & 0xFF;
      row[x * 4 + 1] = (p >> 8) & 0xFF;
      row[x * 4 + 2] = p & 0xFF;
      row[x * 4 + 3] = p >> 24;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

Pixels readPngFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  image.format = PNG_FORMAT_BGRA;
  Pixels p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.argb.resize(static_cast<size_t>(p.width) * p.height);
  if (!png_image_finish_read(&image, nullptr, p.argb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot decode " + path);
  }
  return p;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path sharedDir() {
  std::filesystem::path dir = KAVRIN_SHARED_DIR;
  return std::filesystem::exists(dir / "testimages") ? dir : std::filesystem::path();
}

const LocaleVariables kPinnedLocale = {{"LANG", "C.UTF-8"}};

void pinLocale(const LocaleVariables& variables) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
  for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
}

int runKavrin(const std::vector<std::string>& args, const std::filesystem::path& workDir, std::string* stdoutText,
              std::string* stderrText, const LocaleVariables& locale) {
  TempDir capture;
  std::string outPath = capture.file("stdout");
  std::string errPath = capture.file("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    pinLocale(locale);
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv;
    std::string binary = KAVRIN_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::string errors = readFile(errPath);
  // In the sanitizer build, any report from the program fails the test.
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
    if (errors.find(report) != std::string::npos) ADD_FAILURE() << "sanitizer report from kavrin:\n" << errors;
  }
  if (stdoutText) *stdoutText = readFile(outPath);
  if (stderrText) *stderrText = errors;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ReplayResult runReplay(const std::string& script, const std::filesystem::path& workDir) {
  return runReplayWith({}, script, workDir);
}

ReplayResult runReplayWith(const std::vector<std::string>& options, const std::string& script,
                           const std::filesystem::path& workDir) {
  TempDir scriptDir;
  std::string scriptPath = scriptDir.file("script.replay");
  writeFile(scriptPath, script);
  ReplayResult result;
  std::vector<std::string> args = options;
  args.push_back("--replay");
  args.push_back(scriptPath);
  result.exitCode = runKavrin(args, workDir, &result.stdoutText, &result.stderrText);
  std::istringstream lines(result.stdoutText);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) result.states.push_back(nlohmann::json::parse(line));
  }
  return result;
}

FailingCalloc::FailingCalloc(std::size_t count, std::size_t size, int skip) {
  const std::string setting = std::to_string(count) + " " + std::to_string(size) + " " + std::to_string(skip);
  setenv("KAVRIN_FAIL_CALLOC", setting.c_str(), 1);
  setenv("LD_PRELOAD", KAVRIN_FAIL_CALLOC_SHIM, 1);
  // The sanitizer's runtime then comes after the preloaded allocator.
  if (const char* options = std::getenv("ASAN_OPTIONS")) {
    hadSanitizerOptions = true;
    sanitizerOptions = options;
    setenv("ASAN_OPTIONS", (sanitizerOptions + ":verify_asan_link_order=0").c_str(), 1);
  }
}

FailingCalloc::~FailingCalloc() {
  unsetenv("KAVRIN_FAIL_CALLOC");
  unsetenv("LD_PRELOAD");
  if (hadSanitizerOptions) setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
}

#include "app/app_state.h"
#include "app/main_loop.h"
#include "kit/kit.h"
#include "kit/kit_state.h"

HeadlessProgram::HeadlessProgram() {
  app = AppState{};
  kitUseHeadless();
  started = programStart() == 0;
  if (!started) throw std::runtime_error("the program did not start headless");
}

HeadlessProgram::~HeadlessProgram() {
  if (started) programShutdown();
}

std::uint32_t backBufferPixel(int x, int y) { return kitState().backBuffer[static_cast<size_t>(y) * 640 + x]; }
