// PNG through libpng: the ordered cells side by side in one strip, or one
// numbered file per entry in a folder.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/export_format.h"

namespace {

struct PngError {
  char text[200];
};

void onPngError(png_structp png, png_const_charp text) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", text);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Row y of the image written for frame (a strip ignores it), in scratch or elsewhere.
using RowSource = const std::uint32_t* (*)(const ExportFrames& frames, int frame, int y, std::uint32_t* scratch);

// Writes an RGBA PNG of width x height from 0xAARRGGBB rows; false with error set.
bool writePngRows(std::FILE* file, int width, int height, const ExportFrames& frames, int frame, RowSource rowOf,
                  std::uint32_t* scratch, PngError& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Little-endian 0xAARRGGBB is B, G, R, A in memory.
  png_set_bgr(png);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(rowOf(frames, frame, y, scratch)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

const std::uint32_t* stripRow(const ExportFrames& frames, int, int y, std::uint32_t* scratch) {
  for (int i = 0; i < frames.frameCount; ++i) {
    std::memcpy(scratch + static_cast<size_t>(i) * frames.width, frameRow(frames, i, y),
                static_cast<size_t>(frames.width) * 4);
  }
  return scratch;
}

// A frame's rows are read in place.
const std::uint32_t* rowInPlace(const ExportFrames& frames, int frame, int y, std::uint32_t*) {
  return frameRow(frames, frame, y);
}

Status writeFile(std::FILE* file, int width, int height, const ExportFrames& frames, int frame, RowSource rowOf,
                 std::uint32_t* scratch) {
  PngError error{};
  if (writePngRows(file, width, height, frames, frame, rowOf, scratch, error)) return Status::success();
  return Status::failure(error.text[0] ? error.text : "not enough memory for the PNG");
}

}  // namespace

Status writePngStrip(const ExportFrames& frames, std::FILE* file) {
  const long long stripWidth = static_cast<long long>(frames.width) * frames.frameCount;
  if (stripWidth > PNG_USER_WIDTH_MAX) {
    return Status::failure("a strip " + std::to_string(stripWidth) + " pixels wide is wider than PNG writers allow");
  }
  auto* row = static_cast<std::uint32_t*>(std::malloc(static_cast<size_t>(stripWidth) * 4));
  if (!row) return Status::failure("not enough memory for the strip");
  Status result = writeFile(file, static_cast<int>(stripWidth), frames.height, frames, 0, stripRow, row);
  std::free(row);
  return result;
}

Status writePngFrame(const ExportFrames& frames, int frame, std::FILE* file) {
  return writeFile(file, frames.width, frames.height, frames, frame, rowInPlace, nullptr);
}
