// Text in the kit's fonts. Glyphs are rendered once, without anti-aliasing, and
// kept as one-byte masks; measuring reads cached advances only.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/encoding.h"
#include "kit/font_face.h"
#include "kit/kit.h"
#include "kit/kit_state.h"

namespace {

// Turns cp932 text into pixels in the kit's back buffer, or into a width in pixels. fontsStart
// comes first: it finds the face and opens the default font, and kitCreateFont then adds further
// sizes of that same face. Drawing and measuring walk the text with forEachCharacter and take
// advances from glyphFor, so a measured width is how far the pen moves when the same bytes are
// drawn. The font list is shared by all calls here; while it is empty, before fontsStart succeeds
// or after fontsEnd, they return -1.
constexpr int kDefaultFontSize = 16;
// One pixel between characters keeps the small gothic legible.
constexpr int kCharacterSpacing = 1;
// The number fields place their caret by this advance of a digit in the default font.
constexpr int kDefaultDigitAdvance = 9;

struct Glyph {
  int advance = 0;
  int drawOffset = 0;  // where a digit of a fixed advance sits in its cell
  bool rendered = false;
  int maskWidth = 0;
  int maskHeight = 0;
  std::vector<unsigned char> mask;
};

struct Font {
  TTF_Font* face = nullptr;
  int digitAdvance = 0;  // the advance every digit is given, 0 = the face's own
  std::vector<int> glyphIndex;  // by cp932 code, -1 = not cached yet
  std::vector<Glyph> glyphs;
};

// A font's handle is its index here. Each Font is held by pointer, so its address stays the same
// when the list grows.
std::vector<std::unique_ptr<Font>> fonts;  // index 0 is the default font
std::string faceFile;
int faceIndex = 0;
bool japaneseFaceMissing = false;

Font* openFont(int size, int digitAdvance) {
  TTF_Font* face = TTF_OpenFontIndex(faceFile.c_str(), size, faceIndex);
  if (!face) return nullptr;
  TTF_SetFontHinting(face, TTF_HINTING_MONO);
  auto font = std::make_unique<Font>();
  font->face = face;
  font->digitAdvance = digitAdvance;
  // One entry for every 16-bit value, so glyphFor can index by any code without a range check.
  font->glyphIndex.assign(65536, -1);
  fonts.push_back(std::move(font));
  return fonts.back().get();
}

// Caches the metrics only; the mask waits for the first draw. The reference points into
// font.glyphs and holds only until another new code is cached, so use it before the next call.
Glyph& glyphFor(Font& font, std::uint16_t code) {
  int index = font.glyphIndex[code];
  if (index >= 0) return font.glyphs[index];
  Glyph glyph;
  std::uint32_t codePoint = cp932ToCodePoint(code);
  if (codePoint == 0 || !TTF_GlyphIsProvided32(font.face, codePoint)) codePoint = '?';
  int minX, maxX, minY, maxY, advance;
  if (TTF_GlyphMetrics32(font.face, codePoint, &minX, &maxX, &minY, &maxY, &advance) == 0) {
    glyph.advance = advance + kCharacterSpacing;
  }
  // Whatever the face's digits measure, they take the fixed advance, centred in it.
  if (font.digitAdvance > 0 && code >= '0' && code <= '9') {
    // With a fixed advance of 9, a digit that measures 7 with its spacing starts 1 pixel in; one
    // that measures 12 gets -1 and reaches out of its cell on both sides.
    glyph.drawOffset = (font.digitAdvance - glyph.advance) / 2;
    glyph.advance = font.digitAdvance;
  }
  font.glyphIndex[code] = static_cast<int>(font.glyphs.size());
  font.glyphs.push_back(std::move(glyph));
  return font.glyphs.back();
}

void renderGlyph(Font& font, std::uint16_t code, Glyph& glyph) {
  // Set before anything can fail, so a blank or failed glyph is not tried again at each draw. Its
  // mask stays empty and the pen still moves on.
  glyph.rendered = true;
  std::uint32_t codePoint = cp932ToCodePoint(code);
  // The same fallback as in glyphFor, so that the mask belongs to the character whose advance was
  // cached.
  if (codePoint == 0 || !TTF_GlyphIsProvided32(font.face, codePoint)) codePoint = '?';
  if (codePoint == ' ' || codePoint == 0x3000) return;
  SDL_Surface* surface = TTF_RenderGlyph32_Solid(font.face, codePoint, SDL_Color{255, 255, 255, 255});
  if (!surface) return;
  glyph.maskWidth = surface->w;
  glyph.maskHeight = surface->h;
  glyph.mask.resize(static_cast<size_t>(surface->w) * surface->h);
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    // Rows are pitch bytes apart, which may be more than the width; the mask is packed without
    // that padding.
    const auto* row = static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) glyph.mask[y * surface->w + x] = row[x] != 0;
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
}

// Walks the cp932 characters of text[0, byteCount).
template <typename Visit>
void forEachCharacter(const char* text, int byteCount, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0; i < byteCount;) {
    std::uint16_t code = bytes[i];
    int length = cp932CharLength(bytes[i]);
    // A lead byte with no second byte, because the range ends or a zero follows, is visited alone
    // as a one-byte code. Bytes 0x82 0xA0 give one visit with 0x82A0; cut after the first, they
    // give 0x82.
    if (length == 2 && i + 1 < byteCount && bytes[i + 1] != 0) {
      code = static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]);
    } else {
      length = 1;
    }
    visit(code);
    i += length;
  }
}

Font* fontByHandle(int handle) {
  if (handle < 0 || handle >= static_cast<int>(fonts.size())) return nullptr;
  return fonts[handle].get();
}

int measure(Font& font, const char* text, int byteCount) {
  int width = 0;
  forEachCharacter(text, byteCount, [&](std::uint16_t code) { width += glyphFor(font, code).advance; });
  return width;
}

// Clips pixel by pixel, so text may start or end outside the surface. Only set mask pixels are
// written; the background stays.
int draw(Font& font, int x, int y, const char* text, KitColor color) {
  KitState& k = kitState();
  std::uint32_t weight = blendWeight(k);
  int penX = x;
  forEachCharacter(text, static_cast<int>(std::strlen(text)), [&](std::uint16_t code) {
    Glyph& glyph = glyphFor(font, code);
    if (!glyph.rendered) renderGlyph(font, code, glyph);
    for (int gy = 0; gy < glyph.maskHeight; ++gy) {
      int py = y + gy;
      if (py < 0 || py >= kSurfaceHeight) continue;
      std::uint32_t* row = k.backBuffer.data() + py * kSurfaceWidth;
      const unsigned char* maskRow = glyph.mask.data() + gy * glyph.maskWidth;
      for (int gx = 0; gx < glyph.maskWidth; ++gx) {
        int px = penX + glyph.drawOffset + gx;
        if (!maskRow[gx] || px < 0 || px >= kSurfaceWidth) continue;
        row[px] = weight == 255 ? color : mixPixel(row[px], color, weight);
      }
    }
    penX += glyph.advance;
  });
  return 0;
}

}  // namespace

int fontsStart() {
  japaneseFaceMissing = false;
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "kavrin: cannot start the font renderer: %s\n", TTF_GetError());
    return -1;
  }
  // An empty font list alone doesn't tell why the start failed; the flag set here marks this one
  // case for kitJapaneseFontMissing.
  if (!findJapaneseFace(faceFile, faceIndex)) {
    reportJapaneseFaceMissing();
    japaneseFaceMissing = true;
    TTF_Quit();
    return -1;
  }
  if (!openFont(kDefaultFontSize, kDefaultDigitAdvance)) {
    std::fprintf(stderr, "kavrin: cannot open the font %s: %s\n", faceFile.c_str(), TTF_GetError());
    TTF_Quit();
    return -1;
  }
  return 0;
}

bool kitJapaneseFontMissing() { return japaneseFaceMissing; }

void fontsEnd() {
  // Faces are closed while the library is still running, as TTF_CloseFont may not follow TTF_Quit.
  for (auto& font : fonts) TTF_CloseFont(font->face);
  fonts.clear();
  if (TTF_WasInit()) TTF_Quit();
}

int kitDrawText(int x, int y, const char* text, KitColor color) {
  if (fonts.empty() || !text || !kitState().started) return -1;
  return draw(*fonts[0], x, y, text, color);
}

// Needs only the fonts, not a started kit as drawing does. An empty range gives 0, so -1 is always
// a refusal.
int kitTextWidth(const char* text, int byteCount) {
  if (fonts.empty() || !text || byteCount < 0) return -1;
  return measure(*fonts[0], text, byteCount);
}

int kitDrawFormatText(int x, int y, KitColor color, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Text past 1023 bytes is cut off; kitFormatTextWidth cuts at the same length, so the two agree.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return kitDrawText(x, y, buffer, color);
}

int kitFormatTextWidth(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return kitTextWidth(buffer, static_cast<int>(std::strlen(buffer)));
}

// The face is the default one; thickness is accepted for the callers' sake,
// the face is drawn at its single weight, which stays crisp at small sizes.
int kitCreateFont(int size, int thickness) {
  (void)thickness;
  if (fonts.empty() || size <= 0) return -1;
  // Digits keep the face's own advances here. Each call opens a new font, even for a size already
  // open, and it stays open until fontsEnd; the first one made gets handle 1.
  if (!openFont(size, 0)) return -1;
  return static_cast<int>(fonts.size()) - 1;
}

int kitDrawTextWithFont(int x, int y, const char* text, KitColor color, int font) {
  Font* f = fontByHandle(font);
  if (!f || !text || !kitState().started) return -1;
  return draw(*f, x, y, text, color);
}
