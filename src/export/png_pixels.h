// How the frames' pixels are stored in a PNG written byte by byte (the animated
// PNG): the smallest colour type that keeps every pixel exactly, and
// each row turned into those bytes and filtered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "export/export_frames.h"

// The colour types of the PNG header that the frames are written in.
enum class PngColourType : std::uint8_t { Rgb = 2, Palette = 3, Rgba = 6 };

// Eight bits a sample, the palette's indices included: smaller palette
// indices pack tighter but deflate worse on pixel art.
struct PngPixelLayout {
  PngColourType colourType = PngColourType::Rgba;
  int paletteSize = 0;
  int translucentEntries = 0;  // the palette's first entries, the ones with an alpha under 255
  std::uint32_t palette[256] = {};  // 0xAARRGGBB
  size_t rowBytes = 0;              // one row's pixel bytes, the filter byte not counted
};

// Colours to palette entries: open addressing over twice the largest palette.
struct PngColourTable {
  static constexpr int kSlots = 512;
  std::uint32_t keys[kSlots];
  std::int16_t entries[kSlots];  // kFree where no colour is kept
  static constexpr std::int16_t kFree = -1;
};

// The layout of every picture of frames: a palette when at most 256 distinct
// colours (alpha included) occur, else RGB when all are opaque, else RGBA.
// table is filled for the palette.
PngPixelLayout choosePngLayout(const ExportFrames& frames, PngColourTable& table);

// Row y of picture in the layout's bytes, into row (layout.rowBytes).
void pngRowBytes(const PngPixelLayout& layout, const PngColourTable& table, const std::uint32_t* pixels, int width,
                 std::uint8_t* row);

// The filtered row: its filter byte and layout.rowBytes bytes into out; the
// filter is chosen per row as libpng does (the least sum of the bytes taken as
// signed), none for a palette. above is the row above, all zeros for the top.
void filterPngRow(const PngPixelLayout& layout, const std::uint8_t* row, const std::uint8_t* above,
                  std::uint8_t* out);
