// Loads every library Kavrin links and prints what each makes of fixed input: the glyphs of
// a face as the kit draws them (mono hinting, solid rendering) and one picture written by each
// image writer. Built against Debian's Linux libraries and against the Windows ones of
// scripts/windows-deps.sh, the two print the same (scripts/check-windows-libraries.sh).
//   library_probe FACE.ttf
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// HarfBuzz, which Debian's SDL_ttf shapes with and the Windows build leaves out, draws the
// default-ignorable characters as nothing. No cp932 character is one of them.
bool defaultIgnorable(Uint32 c) {
  // The list stops within 0xFFFF, as the loop in main does. A character named here is skipped
  // there before the font is asked, so it gets no line and no place in the totals.
  return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8);
}

// Xors in each byte and then multiplies, wrapping at 64 bits, so the order of the bytes counts.
// Passing an earlier result as h carries the hash on over several pieces; with size 0, h comes
// back unchanged.
std::uint64_t fnv(const void* data, size_t size, std::uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

constexpr int kWidth = 37, kHeight = 23;
// Red and green stay within a byte (36 * 7 = 252, 22 * 11 = 242), while blue can wrap: at x = 33,
// y = 22 it is 55 * 5 = 275, stored as 19. Transparent pixels keep their colours, which the GIF
// and JPEG writers use since they ignore alpha.
std::vector<unsigned char> picture() {  // RGBA: gradients, with every fifth diagonal transparent
  std::vector<unsigned char> rgba(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* p = &rgba[(y * kWidth + x) * 4];
      p[0] = static_cast<unsigned char>(x * 7);
      p[1] = static_cast<unsigned char>(y * 11);
      p[2] = static_cast<unsigned char>((x ^ y) * 5);
      p[3] = (x + y) % 5 == 0 ? 0 : 255;
    }
  return rgba;
}

// libpng hands over the file in pieces, and the pointer given to png_set_write_fn comes back here
// as the vector they are appended to.
void writeToMemory(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

std::uint64_t pngHash(const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error by jumping back to this point, so it must be set before the
  // writing starts. The result is then 0 in place of a hash.
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_write_fn(png, &out, writeToMemory, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, &rgba[y * kWidth * 4]);
  // Writes out what the compressor still holds and the closing chunk, so the hash has to wait for
  // it.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fnv(out.data(), out.size());
}

std::uint64_t webpHash(const std::vector<unsigned char>& rgba) {
  uint8_t* out = nullptr;
  // The library allocates the output, hence WebPFree below. A failed encode gives size 0, and the
  // hash is then just fnv's starting value.
  size_t size = WebPEncodeLosslessRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, &out);
  std::uint64_t h = fnv(out, size);
  WebPFree(out);
  return h;
}

// giflib takes any return other than size as a failed write.
int gifWrite(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

std::uint64_t gifHash(const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  GifColorType colours[256];
  // The third part wraps at 256: entry 100 is (100, 155, 44).
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 3)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
  std::vector<GifByteType> row(kWidth);
  for (int y = 0; y < kHeight; ++y) {
    // The red byte serves as the palette index, so column 10 is entry 70 in every row.
    for (int x = 0; x < kWidth; ++x) row[x] = rgba[(y * kWidth + x) * 4];
    EGifPutLine(gif, row.data(), kWidth);
  }
  // Closing writes the end of the file, so it comes before the hash. The map is still ours to
  // free, as giflib works from its own copy.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return fnv(out.data(), out.size());
}

std::uint64_t jpegHash(const std::vector<unsigned char>& rgba) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  // With the standard handler a fatal JPEG error ends the whole program, so no failure value is
  // returned from here.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, which must be set first.
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(kWidth * 3);
  while (c.next_scanline < c.image_height) {
    // Copies three of each pixel's four bytes, leaving alpha out. jpeg_write_scanlines moves
    // next_scanline on, and that ends the loop.
    for (int x = 0; x < kWidth; ++x) std::memcpy(&row[x * 3], &rgba[(c.next_scanline * kWidth + x) * 4], 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // out and size are final only after this call. The buffer comes from malloc and outlives the
  // compressor, so it is freed separately.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::uint64_t h = fnv(out, size);
  std::free(out);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: library_probe FACE.ttf\n");
    return 2;
  }
  // No SDL subsystem is asked for: glyphs are rendered to surfaces in memory and need no window.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::printf("init failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  const SDL_version* ttf = TTF_Linked_Version();
  // The giflib and jpeg numbers come from the headers at build time, the others from the libraries
  // in use at run time.
  std::printf("SDL %d.%d.%d, SDL_ttf %d.%d.%d, zlib %s, libpng %s, WebP %06x, giflib %d.%d, jpeg %d\n",
              sdl.major, sdl.minor, sdl.patch, ttf->major, ttf->minor, ttf->patch, zlibVersion(),
              png_get_libpng_ver(nullptr), WebPGetEncoderVersion(), GIFLIB_MAJOR, GIFLIB_MINOR, JPEG_LIB_VERSION);

  std::vector<unsigned char> rgba = picture();
  std::printf("png %016llx\nwebp %016llx\ngif %016llx\njpeg %016llx\n",
              static_cast<unsigned long long>(pngHash(rgba)), static_cast<unsigned long long>(webpHash(rgba)),
              static_cast<unsigned long long>(gifHash(rgba)), static_cast<unsigned long long>(jpegHash(rgba)));

  for (int size : {16, 12, 24}) {
    TTF_Font* font = TTF_OpenFont(argv[1], size);
    if (!font) {
      std::printf("cannot open %s: %s\n", argv[1], TTF_GetError());
      return 1;
    }
    // Set before any glyph is measured or drawn, because hinting changes both metrics and pixels.
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    int glyphs = 0;
    std::uint64_t all = 1469598103934665603ull;
    for (Uint32 c = 0x20; c <= 0xFFFF; ++c) {
      if (defaultIgnorable(c) || !TTF_GlyphIsProvided32(font, c)) continue;
      int minX, maxX, minY, maxY, advance;
      TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &advance);
      SDL_Surface* glyph = TTF_RenderGlyph32_Solid(font, c, SDL_Color{255, 255, 255, 255});
      // Starts at 0, so a glyph that yields no surface prints as 0x0 with a zero mask and still
      // counts in the totals.
      std::uint64_t mask = 0;
      int width = 0, height = 0;
      if (glyph) {
        width = glyph->w;
        height = glyph->h;
        // Solid rendering gives one byte per pixel. Rows lie pitch bytes apart but only width
        // bytes are hashed, which keeps the padding out of the result.
        for (int y = 0; y < height; ++y) mask = fnv(static_cast<unsigned char*>(glyph->pixels) + y * glyph->pitch, width, mask);
        SDL_FreeSurface(glyph);
      }
      std::printf("%d U+%04X %d %d %d %d %d %dx%d %016llx\n", size, c, minX, maxX, minY, maxY, advance, width, height,
                  static_cast<unsigned long long>(mask));
      // Only the mask goes into the size's total; a difference in metrics alone shows in the
      // glyph's own line.
      all = fnv(&mask, sizeof mask, all);
      ++glyphs;
    }
    std::printf("size %d: %d glyphs, %016llx\n", size, glyphs, static_cast<unsigned long long>(all));
    TTF_CloseFont(font);
  }
  TTF_Quit();
  SDL_Quit();
  return 0;
}
