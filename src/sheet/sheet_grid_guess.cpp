/*
 * Reads the sheet graphic's pixels in place, has guessGrid propose grids, and passes on only those
 * that can be cut. The order of the proposals is kept, so the first survivor becomes the main
 * geometry and the rest its alternatives. A guess that found nothing is returned unchanged, with
 * its own problem.
 */
#include "sheet/sheet_grid_guess.h"

#include "sheet/grid_rules.h"

GridGuess guessSheetGrid(const ImageEntry& sheet, std::optional<KitColor> pickedTransparent) {
  GuessPixels image{nullptr, sheet.sizeX, sheet.sizeY, 0};
  if (kitGraphicView(sheet.handle, &image.pixels, &image.stride, nullptr) != 0) image.pixels = nullptr;
  const GridGuess read = guessGrid(image, pickedTransparent);
  if (!read.found()) return read;
  // The candidates the program can cut, in their order.
  GridGuess guess;
  // Of candidates A, B and C with B not cuttable, A becomes the geometry and C alternatives[0], so
  // kept ends at 2 and alternativeCount at 1.
  int kept = 0;
  for (int i = 0; i < read.candidateCount(); ++i) {
    const GridGeometry& grid = read.candidate(i);
    if (!cutsWholeCells(grid, sheet.sizeX, sheet.sizeY) || grid.cols > kMaxSplit || grid.rows > kMaxSplit) continue;
    (kept == 0 ? guess.geometry : guess.alternatives[kept - 1]) = grid;
    ++kept;
  }
  if (kept == 0) guess.problem = GridGuessProblem::NotCuttable;
  guess.alternativeCount = kept > 0 ? kept - 1 : 0;
  return guess;
}

const char* gridGuessProblemText(GridGuessProblem problem) {
  switch (problem) {
    case GridGuessProblem::NothingDrawn:
      return "no grid: every pixel is background (transparent, or the colour of the corners)";
    case GridGuessProblem::NoRepeatingCells:
      return "no grid is clear: nothing repeats across or down";
    case GridGuessProblem::NotCuttable:
      return "the grid it shows has more than 999 cells across or down";
    case GridGuessProblem::None:
      break;
  }
  return "";
}
