// `kavrin --guess SHEET` from outside: the grid as one JSON line and exit 0,
// or why there is none on standard error and exit 1; usage errors exit 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// A sheet of filled tiles, one picture in a shade of its own each, laid out
// with the given margin on every side and gap between tiles, on transparent
// pixels.
Pixels tileSheet(int cols, int rows, int tileWidth, int tileHeight, int margin, int gap) {
  // Gaps lie between tiles and margins outside them, so 4 x 3 tiles of 32 px with margin 1 and gap
  // 1 make a sheet 2 + 128 + 3 = 133 px wide and 2 + 96 + 2 = 100 px high.
  Pixels sheet = solidPixels(2 * margin + cols * tileWidth + (cols - 1) * gap,
                             2 * margin + rows * tileHeight + (rows - 1) * gap, 0x00000000);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int left = margin + c * (tileWidth + gap), top = margin + r * (tileHeight + gap);
      for (int y = 0; y < tileHeight; ++y) {
        for (int x = 0; x < tileWidth; ++x) {
          // Red and green depend on the place inside the tile alone, so the same picture recurs in
          // each cell. Blue adds the shade: 40 at the top left, 20 more per column and 50 more per
          // row, which gives the twelve tiles of a 4 x 3 sheet twelve different values. Full alpha
          // sets a tile off from the transparent margin and gaps.
          sheet.argb[static_cast<size_t>(top + y) * sheet.width + left + x] =
              0xFF000000u | static_cast<std::uint32_t>((x * x * 7 + y * 13) * 37 & 0xFF) << 16 |
              static_cast<std::uint32_t>((x * 5 + y * y * 3) * 29 & 0xFF) << 8 |
              static_cast<std::uint32_t>((40 + 20 * c + 50 * r) & 0xFF);
        }
      }
    }
  }
  return sheet;
}

// The second sheet has a single row, so its gap of 1 exists across but not down, and the expected
// gapY is 0 although tileSheet was given 1.
TEST(Guess, PrintsTheGridAsOneJsonLine) {
  TempDir dir;
  struct Case {
    const char* file;
    Pixels sheet;
    const char* line;
  } cases[] = {
      {"tileset.png", tileSheet(4, 3, 32, 32, 1, 1),
       R"({"cols":4,"rows":3,"cellWidth":32,"cellHeight":32,"offsetX":1,"offsetY":1,"gapX":1,"gapY":1})"},
      {"strip.png", tileSheet(6, 1, 24, 40, 0, 1),
       R"({"cols":6,"rows":1,"cellWidth":24,"cellHeight":40,"offsetX":0,"offsetY":0,"gapX":1,"gapY":0})"},
  };
  for (const Case& c : cases) {
    writePng(dir.file(c.file), c.sheet);
    std::string out, err;
    EXPECT_EQ(runKavrin({"--guess", c.file}, dir.path, &out, &err), 0) << c.file << ": " << err;
    EXPECT_EQ(out, std::string(c.line) + "\n") << c.file;
    EXPECT_EQ(err, "") << c.file;
  }
}

// Tiles that fill their cells, a picture twice in each: the two halves of a
// frame alike, the frames not.
Pixels twinTiles(int cols, int tileWidth, int tileHeight) {
  // There is no margin or gap here and the loops below cover the whole sheet, so no transparent
  // pixel is left to show where a cell ends.
  Pixels sheet = solidPixels(cols * tileWidth, tileHeight, 0x00000000);
  for (int c = 0; c < cols; ++c) {
    for (int y = 0; y < tileHeight; ++y) {
      for (int x = 0; x < tileWidth; ++x) {
        // Folding x makes the halves equal: in a tile 32 px wide, x = 3 and x = 19 both give 3.
        // The tile width has to be even for the two halves to fill it.
        const int inHalf = x % (tileWidth / 2);
        // The column number enters red and green, so neighbouring frames differ. One column
        // further shifts red by 71 * 37 = 2627, which is 67 in the low byte.
        sheet.argb[static_cast<size_t>(y) * sheet.width + c * tileWidth + x] =
            0xFF000000u | static_cast<std::uint32_t>((inHalf * inHalf * 7 + y * 13 + c * 71) * 37 & 0xFF) << 16 |
            static_cast<std::uint32_t>((inHalf * 5 + y * y * 3 + c * 29) & 0xFF) << 8 | 0x40;
      }
    }
  }
  return sheet;
}

// The twins sheet can be read as 6 cells of 32 px or 12 of 16 px. With --candidates both are
// expected, the whole frames first; without it, the first one alone.
TEST(Guess, CandidatesPrintsEveryGridOfferedBestFirst) {
  TempDir dir;
  writePng(dir.file("tileset.png"), tileSheet(4, 3, 32, 32, 1, 1));
  writePng(dir.file("twins.png"), twinTiles(6, 32, 24));
  struct Case {
    const char* file;
    std::vector<std::string> options;
    const char* lines;
  } cases[] = {
      {"tileset.png", {"--candidates"},
       R"({"cols":4,"rows":3,"cellWidth":32,"cellHeight":32,"offsetX":1,"offsetY":1,"gapX":1,"gapY":1})"
       "\n"},
      {"twins.png", {"--candidates"},
       R"({"cols":6,"rows":1,"cellWidth":32,"cellHeight":24,"offsetX":0,"offsetY":0,"gapX":0,"gapY":0})"
       "\n"
       R"({"cols":12,"rows":1,"cellWidth":16,"cellHeight":24,"offsetX":0,"offsetY":0,"gapX":0,"gapY":0})"
       "\n"},
      {"twins.png", {},
       R"({"cols":6,"rows":1,"cellWidth":32,"cellHeight":24,"offsetX":0,"offsetY":0,"gapX":0,"gapY":0})"
       "\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--guess", c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string out, err;
    EXPECT_EQ(runKavrin(args, dir.path, &out, &err), 0) << c.file << ": " << err;
    // The number of options is printed because two of the cases use twins.png and the file name
    // would not tell them apart.
    EXPECT_EQ(out, c.lines) << c.file << " " << c.options.size();
    EXPECT_EQ(err, "") << c.file;
  }
}

TEST(Guess, SaysWhyThereIsNoGridAndExitsOne) {
  TempDir dir;
  writePng(dir.file("blank.png"), solidPixels(64, 64, 0x00000000));
  writePng(dir.file("one.png"), tileSheet(1, 1, 50, 40, 5, 0));
  writeFile(dir.file("text.png"), "not an image\n");
  // 1025 tiles of 3 px with 1 px gaps repeat clearly enough to show a grid, but lie above the 999
  // cells the message allows across.
  writePng(dir.file("fine.png"), tileSheet(1025, 1, 3, 6, 0, 1));
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {
      {"blank.png", "kavrin: blank.png: no grid: every pixel is background"},
      {"one.png", "kavrin: one.png: no grid is clear: nothing repeats across or down"},
      {"text.png", "kavrin: text.png: not an image Kavrin loads"},
      {"fine.png", "kavrin: fine.png: the grid it shows cannot be cut: the sheet is split 1 to 999 cells across"},
      {"missing.png", "kavrin: cannot read missing.png"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(runKavrin({"--guess", c.file}, dir.path, &out, &err), 1) << c.file;
    EXPECT_EQ(out, "") << c.file;
    // Finding the text at position 0 makes this a prefix check, so more may follow the expected
    // words on the same line.
    EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
    // The first line break has to be the last character. Empty output would pass here, npos
    // equalling the wrapped size, but it fails the prefix check above.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

TEST(Guess, UsageErrorsExitTwo) {
  TempDir dir;
  // The sheet and the replay script exist, so a case that names them can fail through its
  // combination of arguments and not through a file that cannot be read.
  writePng(dir.file("sheet.png"), tileSheet(2, 2, 8, 8, 0, 1));
  writeFile(dir.file("s.replay"), "frame 1\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--guess"}, "--guess needs a SHEET"},
      {{"--guess", "sheet.png", "other.png"}, "--guess takes no IMAGE, --replay, --scale or --follow"},
      {{"--guess", "sheet.png", "--replay", "s.replay"}, "--guess takes no IMAGE, --replay, --scale or --follow"},
      {{"--scale", "2", "--guess", "sheet.png"}, "--guess takes no IMAGE, --replay, --scale or --follow"},
      {{"--guess=sheet.png", "--follow"}, "--guess takes no IMAGE, --replay, --scale or --follow"},
      {{"--candidates", "sheet.png"}, "--candidates goes with --guess SHEET"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(runKavrin(c.args, dir.path, &out, &err), 2) << c.says;
    EXPECT_EQ(out, "");
    // The line break belongs to the expected prefix, so the message must fill the first line
    // exactly; further lines may follow it.
    EXPECT_EQ(err.rfind(std::string("kavrin: ") + c.says + "\n", 0), 0u) << err;
  }
}

}  // namespace
