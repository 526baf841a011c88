/*
 * Provides what tests set up around a case: temporary folders, PNG and plain files, environment
 * variables and the program running headless inside the test process. Folders, variables and the
 * program are tied to objects whose destructors undo the setup, so they last exactly as long as
 * their scope. Pictures are held as 32-bit values with alpha in the top byte, which writePng() and
 * readPngFile() convert to and from files.
 */
#include "support/test_support.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kit/files.h"

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const fs::path& parent) {
  std::string folder;
  const Status made = makeTempFolder((parent / "kavrin-test").string().c_str(), folder);
  if (!made.ok()) throw std::runtime_error(made.reason());
  path = folder;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of thrown out of the destructor.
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
  // libpng reports its errors by jumping back to this point, so the structures and the file are
  // released here before the exception leaves.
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
      // PNG wants the bytes as red, green, blue, alpha: 0x80FF4020 is stored as FF 40 20 80.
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
  // On a little-endian machine the bytes blue, green, red, alpha read as one 32-bit value give
  // alpha in the top byte, so no conversion loop is needed.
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

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns an empty path when the variable is unset or its folder has no testimages.
fs::path sharedDir() {
  const char* named = std::getenv("KAVRIN_SHARED_DIR");
  if (!named || !fs::exists(fs::path(named) / "testimages")) return {};
  return named;
}

namespace {

// setenv and unsetenv, as Windows has them: an empty value removes the variable.
void setVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* variable, const char* value) : name(variable) {
  if (const char* old = std::getenv(variable)) {
    hadValue = true;
    // Copied, because the pointer from getenv may not survive the change below.
    saved = old;
  }
  setVariable(variable, value);
}

// A variable that did not exist before is removed again, not left behind empty.
ScopedEnv::~ScopedEnv() { setVariable(name.c_str(), hadValue ? saved.c_str() : nullptr); }

#include "kit/kit.h"
#include "kit/kit_state.h"
#include "model/app_state.h"
#include "shell/main_loop.h"

HeadlessProgram::HeadlessProgram() {
  // Resets the state before the start, so nothing an earlier test left in app carries over.
  app = AppState{};
  kitUseHeadless();
  started = programStart() == 0;
  if (!started) throw std::runtime_error("the program did not start headless");
}

HeadlessProgram::~HeadlessProgram() {
  if (started) programShutdown();
}

// Rows are 640 pixels long, so (3, 2) is element 1283. The coordinates are not checked against the
// buffer.
std::uint32_t backBufferPixel(int x, int y) { return kitState().backBuffer[static_cast<size_t>(y) * 640 + x]; }
