// The grid read from a sheet's pixels, on small sheets drawn here one per
// kind: gutters of each kind of background, margins, frames that touch or
// overlap, odd sizes, a blank or half-used last row, and sheets with no grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guess/grid_guess.h"
#include "support/grid_text.h"

namespace {

constexpr std::uint32_t kClear = 0x00000000;

// A sheet drawn pixel by pixel, 0xAARRGGBB.
struct Sheet {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;

  Sheet(int w, int h, std::uint32_t background) : width(w), height(h), pixels(static_cast<size_t>(w) * h, background) {}
  void set(int x, int y, std::uint32_t pixel) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = pixel;
  }
  KitPixelView view() const { return {pixels.data(), width, height, width}; }
};

std::uint32_t opaque(int red, int green, int blue) {
  return 0xFF000000u | static_cast<std::uint32_t>((red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF));
}

// A tile that fills its whole cell: a pattern that differs from tile to tile.
void drawTile(Sheet& sheet, int left, int top, int width, int height, int index) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      sheet.set(left + x, top + y, opaque(40 + index * 37 + x * 3, 90 + (x ^ y) * 5 + index * 11, 60 + y * 4));
    }
  }
}

// How far a figure reaches across its box.
enum Reach { kApart = -1, kTouching = 0 };  // or a number of pixels into each neighbour

// A figure of an animation: a body whose width and height change from frame
// to frame, centred in its box, apart from the box's sides, touching them, or
// reaching the given number of pixels past them.
void drawFigure(Sheet& sheet, int left, int top, int width, int height, int frame, int reach) {
  const int spill = std::max(reach, 0);
  const double cx = left + width / 2.0, cy = top + height / 2.0;
  const double rx = reach == kApart ? width * (0.25 + 0.04 * (frame % 4)) : width / 2.0 + reach;
  const double ry = height * (0.30 + 0.03 * (frame % 3));
  for (int y = top - spill; y < top + height + spill; ++y) {
    for (int x = left - spill; x < left + width + spill; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) sheet.set(x, y, opaque(200 - (y - top) * 2, 120 + frame * 9, 40 + (x - left) * 2));
    }
  }
}

// A picture that fills its whole frame, nothing transparent: a flash over
// black that grows from the frame's middle, larger in each frame, until it
// reaches the frame's sides.
void drawFullFrame(Sheet& sheet, int left, int top, int width, int height, int frame) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width * 2 - 1, dy = (y + 0.5) / height * 2 - 1;
      const int glow = std::max(0, static_cast<int>(255 * (1 - (dx * dx + dy * dy) / (0.3 + 0.09 * frame))));
      sheet.set(left + x, top + y, opaque(glow, glow / 2, glow / 4));
    }
  }
}

// A small noise of its own for each tile: neighbouring pixels and tiles share
// nothing, as in a tileset of unlike pictures.
std::uint32_t noise(int x, int y, int index) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(index) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// An unlike picture in each tile: a blob of noise, at least as wide as half
// the tile and reaching its top and bottom in every other tile, on clear pixels.
void drawUnlikeTile(Sheet& sheet, int left, int top, int width, int height, int index) {
  const int inset = index % 2 ? static_cast<int>(noise(index, 1, 7) % (height / 4 + 1)) : 0;
  for (int y = inset; y < height - inset; ++y) {
    const int reach = width / 4 + static_cast<int>(noise(index, y, 3) % (width / 4 + 1));
    for (int x = width / 2 - reach; x < width / 2 + reach; ++x) sheet.set(left + x, top + y, 0xFF000000u | noise(x, y, index));
  }
}

// A figure walking: narrower than its frame, at the frame's left side, its
// feet on the frame's bottom and its head at the top, with one stray pixel
// at the frame's right side in the first frame.
void drawWalker(Sheet& sheet, int left, int top, int width, int height, int frame) {
  const int body = width * 3 / 4 - frame % 3;
  for (int y = 0; y < height; ++y) {
    const int reach = body / 2 + body / 2 * y / height;
    for (int x = 0; x < reach; ++x) sheet.set(left + x, top + y, opaque(90 + y * 2, 60 + x * 3, 40 + frame * 11));
  }
  if (frame == 0) sheet.set(left + width - 1, top + height / 2, opaque(250, 250, 250));
}

// A moth whose wings are drawn in alternating half-transparent pixels, as a
// checkerboard, reaching the frame's top and bottom: no two drawn pixels
// touch but at their corners.
void drawDitheredMoth(Sheet& sheet, int left, int top, int width, int height, int frame) {
  const double cx = left + width / 2.0, cy = top + height / 2.0;
  const double rx = width * (0.30 + 0.04 * (frame % 3)), ry = height / 2.0;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if ((x + y) % 2 == 0 && dx * dx + dy * dy <= 1.0) sheet.set(x, y, 0x80000000u | 0x00C0B0A0u);
    }
  }
}

// A small bush swaying: a stem from the frame's top to its bottom, where it
// meets the bush of the frame below, and leaves that lean one way then the other.
void drawSwayingBush(Sheet& sheet, int left, int top, int width, int height, int frame) {
  const int stem = left + width / 2 - 1;
  for (int y = top; y < top + height; ++y) {
    for (int x = stem; x < stem + 3; ++x) sheet.set(x, y, opaque(90, 60, 30));
  }
  const int lean = frame % 2 ? 1 : -1;
  for (int y = top + 1; y < top + height / 2 + 1; ++y) {
    for (int x = left + width / 4 + lean; x < left + width * 3 / 4 + lean; ++x) sheet.set(x, y, opaque(60, 200, 40 + frame * 30));
  }
}

// A building going up: a block on the frame's bottom, taller in each frame,
// the sky above it empty.
void drawBuildingGoingUp(Sheet& sheet, int left, int top, int width, int height, int frame) {
  const int built = height / 3 + frame * height / 6;
  for (int y = top + height - built; y < top + height; ++y) {
    for (int x = left + width / 6; x < left + width * 5 / 6; ++x) sheet.set(x, y, opaque(150 + frame * 20, 100 + y % 7 * 9, 80));
  }
}

using Draw = std::function<void(Sheet&, int left, int top, int width, int height, int index)>;

// A sheet of count cells (at most cols x rows, row by row) laid out by g.
Sheet gridSheet(const GridGeometry& g, int rightAndBottomMargin, int count, std::uint32_t background, const Draw& draw) {
  Sheet sheet(g.offsetX + g.cols * g.cellWidth + (g.cols - 1) * g.gapX + rightAndBottomMargin,
              g.offsetY + g.rows * g.cellHeight + (g.rows - 1) * g.gapY + rightAndBottomMargin, background);
  for (int i = 0; i < count; ++i) {
    const int c = i % g.cols, r = i / g.cols;
    draw(sheet, g.offsetX + c * (g.cellWidth + g.gapX), g.offsetY + r * (g.cellHeight + g.gapY), g.cellWidth,
         g.cellHeight, i);
  }
  return sheet;
}

const Draw kTiles = drawTile;
const Draw kFigures = [](Sheet& s, int l, int t, int w, int h, int i) { drawFigure(s, l, t, w, h, i, kApart); };
const Draw kTouchingFigures = [](Sheet& s, int l, int t, int w, int h, int i) {
  drawFigure(s, l, t, w, h, i, kTouching);
};
const Draw kFullFrames = [](Sheet& s, int l, int t, int w, int h, int i) { drawFullFrame(s, l, t, w, h, i); };
const Draw kUnlikeTiles = drawUnlikeTile;
const Draw kWalkers = drawWalker;

struct GuessCase {
  const char* what;
  Sheet sheet;
  std::optional<std::uint32_t> transparent;
  GridGeometry expected;
};

TEST(GridGuess, ReadsTheGridOfEachKindOfSheet) {
  const std::uint32_t navy = opaque(10, 20, 60);
  const GridGeometry gutters{5, 3, 24, 16, 0, 0, 2, 2};
  const GridGeometry tileset{4, 3, 32, 32, 1, 1, 1, 1};
  const GridGeometry marginAsGap{3, 3, 20, 20, 4, 4, 4, 4};
  const GridGeometry marginBeyondGap{4, 2, 20, 12, 3, 3, 1, 1};
  const GridGeometry noMarginOneGap{4, 2, 16, 16, 0, 0, 1, 1};
  const GridGeometry figures{9, 1, 32, 48, 0, 0, 0, 0};
  const GridGeometry tall{6, 2, 24, 40, 0, 0, 0, 0};
  const GridGeometry blankLastRow{4, 3, 32, 32, 0, 0, 0, 0};
  const GridGeometry touching{8, 1, 24, 32, 0, 0, 0, 0};
  const GridGeometry fullFrames{13, 1, 151, 60, 0, 0, 0, 0};
  const GridGeometry fullFrameGrid{4, 4, 40, 30, 0, 0, 0, 0};

  // Frames whose bodies reach 3 pixels into each neighbour.
  Sheet overlapping(8 * 28, 40, kClear);
  for (int i = 0; i < 8; ++i) drawFigure(overlapping, i * 28, 0, 28, 40, i, 3);
  // Thirteen 151-pixel frames in a strip 1990 pixels wide: the 27 left over are no cell's.
  Sheet strip1990(1990, 60, kClear);
  for (int i = 0; i < 13; ++i) drawFullFrame(strip1990, i * 151, 0, 151, 60, i);
  // Tiles in every corner and a picked colour, not the corners', between them.
  const std::uint32_t magenta = opaque(255, 0, 255);
  const GridGeometry picked{4, 3, 18, 18, 0, 0, 2, 2};

  // Six figures at the left of a sheet padded to 512 x 64: the cells go on
  // across the blank rest, as many whole ones as fit.
  Sheet padded(512, 64, kClear);
  for (int i = 0; i < 6; ++i) drawFigure(padded, i * 48, 0, 48, 48, i, kApart);
  // Walkers in frames that touch down, apart across, whose gaps leave lines over.
  const GridGeometry walkers{6, 3, 37, 30, 0, 0, 0, 0};
  // Unlike tiles edge to edge in a tileset 8 across: nothing repeats down.
  const GridGeometry unlikeTiles{8, 7, 12, 12, 0, 0, 0, 0};
  // Five square frames of noise in a strip: nothing repeats, nothing apart.
  Sheet noiseStrip(5 * 14, 14, kClear);
  for (int i = 0; i < 5; ++i) {
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 14; ++x) noiseStrip.set(i * 14 + x, y, 0xFF000000u | noise(x, y, i));
    }
  }
  // Opaque tiles with grey lines 1 pixel thick between them, none round the
  // sheet: the corners are the tiles' own.
  const GridGeometry lined{4, 3, 16, 16, 0, 0, 1, 1};
  // Margins that differ from the gaps, tiles reaching their cells' sides.
  const GridGeometry narrowMargin{4, 3, 20, 16, 2, 2, 3, 3};
  const GridGeometry noMarginWideGap{4, 3, 20, 16, 0, 0, 3, 3};
  // Very small frames apart, a column of square frames that touch, and a
  // narrow strip of frames apart.
  const GridGeometry tiny{8, 1, 3, 3, 0, 0, 1, 0};
  Sheet column(16, 256, kClear);
  for (int i = 0; i < 16; ++i) drawFigure(column, 0, i * 16, 16, 16, i, kTouching);
  Sheet narrowStrip(15 * 15, 14, kClear);
  for (int i = 0; i < 15; ++i) drawFigure(narrowStrip, i * 15, 0, 15, 14, i, kApart);
  // Frames of moths whose wings are dithered, 30 pixels tall.
  const GridGeometry moths{6, 1, 24, 30, 0, 0, 0, 0};
  // Frames shorter than any period read alone, two across and two down.
  const GridGeometry bush{2, 2, 12, 6, 0, 0, 0, 0};
  // A building going up in four frames, two across and two down.
  const GridGeometry building{2, 2, 24, 30, 0, 0, 0, 0};
  const GuessCase cases[] = {
      {"a building going up from the frames' bottom", gridSheet(building, 0, 4, kClear, drawBuildingGoingUp), std::nullopt,
       building},
      {"small frames that touch the frames below", gridSheet(bush, 0, 4, kClear, drawSwayingBush), std::nullopt, bush},
      {"wings in alternating pixels", gridSheet(moths, 0, 6, kClear, drawDitheredMoth), std::nullopt, moths},
      {"a margin narrower than the gaps", gridSheet(narrowMargin, 2, 12, kClear, kTiles), std::nullopt, narrowMargin},
      {"no margin and wide gaps of a flat colour", gridSheet(noMarginWideGap, 0, 12, navy, kTiles), std::nullopt,
       noMarginWideGap},
      {"frames of 3 x 3", gridSheet(tiny, 0, 8, kClear, kTiles), std::nullopt, tiny},
      {"a column of square frames", column, std::nullopt, GridGeometry{1, 16, 16, 16, 0, 0, 0, 0}},
      {"a narrow strip of frames", narrowStrip, std::nullopt, GridGeometry{15, 1, 15, 14, 0, 0, 0, 0}},
      {"grid lines of one colour between opaque tiles", gridSheet(lined, 0, 12, opaque(128, 128, 128), kTiles),
       std::nullopt, lined},
      {"walkers edge to edge, a stray pixel at a cut", gridSheet(walkers, 0, 18, kClear, kWalkers), std::nullopt,
       walkers},
      {"unlike tiles edge to edge: square down as across", gridSheet(unlikeTiles, 0, 56, kClear, kUnlikeTiles),
       std::nullopt, unlikeTiles},
      {"a strip of square frames where nothing repeats", noiseStrip, std::nullopt, GridGeometry{5, 1, 14, 14, 0, 0, 0, 0}},
      {"transparent gutters", gridSheet(gutters, 0, 15, kClear, kTiles), std::nullopt, gutters},
      {"1-pixel margin and gaps", gridSheet(tileset, 1, 12, kClear, kTiles), std::nullopt, tileset},
      {"the corners' colour, margin as wide as the gaps", gridSheet(marginAsGap, 4, 9, navy, kTiles), std::nullopt,
       marginAsGap},
      {"margin wider than the gaps", gridSheet(marginBeyondGap, 3, 8, kClear, kTiles), std::nullopt,
       marginBeyondGap},
      {"gaps and no margin", gridSheet(noMarginOneGap, 0, 8, kClear, kTiles), std::nullopt, noMarginOneGap},
      {"the picked colour", gridSheet(picked, 0, 12, magenta, kTiles), 0xFF00FFu, picked},
      {"figures apart in equal cells", gridSheet(figures, 0, 9, kClear, kFigures), std::nullopt, figures},
      {"cells taller than wide", gridSheet(tall, 0, 12, kClear, kFigures), std::nullopt, tall},
      {"a blank last row", gridSheet(blankLastRow, 0, 8, kClear, kFigures), std::nullopt, blankLastRow},
      {"a half-used last row", gridSheet(blankLastRow, 0, 10, kClear, kFigures), std::nullopt, blankLastRow},
      {"frames touching", gridSheet(touching, 0, 8, kClear, kTouchingFigures), std::nullopt, touching},
      {"frames overlapping", overlapping, std::nullopt, GridGeometry{8, 1, 28, 40, 0, 0, 0, 0}},
      {"opaque frames edge to edge", gridSheet(fullFrames, 0, 13, kClear, kFullFrames), std::nullopt, fullFrames},
      {"a strip wider than its cells", strip1990, std::nullopt, fullFrames},
      {"a sheet padded to a power of two", padded, std::nullopt, GridGeometry{10, 1, 48, 64, 0, 0, 0, 0}},
      {"opaque frames edge to edge, a grid", gridSheet(fullFrameGrid, 0, 16, kClear, kFullFrames), std::nullopt, fullFrameGrid},
  };
  for (const GuessCase& c : cases) {
    const GridGuess guess = guessGrid(c.sheet.view(), c.transparent);
    ASSERT_TRUE(guess.found()) << c.what;
    EXPECT_EQ(guess.geometry, c.expected) << c.what;
  }
}

TEST(GridGuess, SaysWhyThereIsNoGrid) {
  Sheet blank(64, 64, kClear);
  Sheet one(96, 80, kClear);
  drawFigure(one, 20, 10, 50, 60, 0, kApart);
  Sheet flat(64, 48, opaque(30, 30, 30));
  Sheet picture(120, 90, kClear);
  drawFullFrame(picture, 0, 0, 120, 90, 5);
  struct NoGridCase {
    const char* what;
    const Sheet& sheet;
    GridGuessProblem problem;
  } cases[] = {
      {"all transparent", blank, GridGuessProblem::NothingDrawn},
      {"all of the corners' colour", flat, GridGuessProblem::NothingDrawn},
      {"one figure", one, GridGuessProblem::NoRepeatingCells},
      {"one picture", picture, GridGuessProblem::NoRepeatingCells},
  };
  for (const NoGridCase& c : cases) {
    const GridGuess guess = guessGrid(c.sheet.view(), std::nullopt);
    EXPECT_EQ(guess.problem, c.problem) << c.what << ": " << describe(guess.geometry);
  }
}

// A machine drawn twice side by side in each frame, its wheel turning: the
// halves alike, the frames less so.
void drawTwinMachine(Sheet& sheet, int left, int top, int width, int height, int frame) {
  for (int half = 0; half < 2; ++half) {
    drawFigure(sheet, left + half * width / 2, top, width / 2, height, frame, kApart);
    sheet.set(left + half * width / 2 + 2 + frame, top + 2, opaque(255, 255, 0));
  }
}

TEST(GridGuess, OffersTheGridsThatExplainTheSheetNearlyAsWellBestFirst) {
  struct CandidatesCase {
    const char* what;
    Sheet sheet;
    std::vector<GridGeometry> candidates;
  };
  const GridGeometry unlikeTiles{8, 7, 12, 12, 0, 0, 0, 0};
  const GridGeometry twins{6, 1, 32, 24, 0, 0, 0, 0};
  const GridGeometry figures{9, 1, 32, 48, 0, 0, 0, 0};
  const CandidatesCase cases[] = {
      {"square tiles, then their double across, then the rows the pixels show",
       gridSheet(unlikeTiles, 0, 56, kClear, kUnlikeTiles),
       {unlikeTiles, GridGeometry{4, 7, 24, 12, 0, 0, 0, 0}, GridGeometry{8, 2, 12, 36, 0, 0, 0, 0}}},
      {"a frame holding a picture twice, then its half", gridSheet(twins, 0, 6, kClear, drawTwinMachine),
       {twins, GridGeometry{12, 1, 16, 24, 0, 0, 0, 0}}},
      {"figures apart in equal cells: one clear grid", gridSheet(figures, 0, 9, kClear, kFigures), {figures}},
  };
  for (const CandidatesCase& c : cases) {
    const GridGuess guess = guessGrid(c.sheet.view(), std::nullopt);
    std::vector<GridGeometry> offered;
    for (int i = 0; i < guess.candidateCount(); ++i) offered.push_back(guess.candidate(i));
    EXPECT_EQ(offered, c.candidates) << c.what;
  }
}

TEST(GridGuess, ReadsRowsThroughTheirStride) {
  // The sheet as the left part of wider rows: the pixels right of it are not read.
  const GridGeometry g{4, 2, 16, 16, 0, 0, 1, 1};
  const Sheet sheet = gridSheet(g, 0, 8, kClear, kTiles);
  const int stride = sheet.width + 7;
  std::vector<std::uint32_t> wide(static_cast<size_t>(stride) * sheet.height, opaque(255, 255, 255));
  for (int y = 0; y < sheet.height; ++y) {
    std::copy_n(sheet.pixels.begin() + static_cast<long>(y) * sheet.width, sheet.width, wide.begin() + static_cast<long>(y) * stride);
  }
  const GridGuess guess = guessGrid({wide.data(), sheet.width, sheet.height, stride}, std::nullopt);
  ASSERT_TRUE(guess.found());
  EXPECT_EQ(guess.geometry, g);
}

}  // namespace
