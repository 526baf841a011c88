#include "sheet/sheet_grid_guess.h"

#include "sheet/grid_rules.h"

GridGuess guessSheetGrid(const ImageEntry& sheet, std::optional<KitColor> pickedTransparent) {
  GuessPixels image{nullptr, sheet.sizeX, sheet.sizeY, 0};
  if (kitGraphicView(sheet.handle, &image.pixels, &image.stride, nullptr) != 0) image.pixels = nullptr;
  GridGuess guess = guessGrid(image, pickedTransparent);
  const GridGeometry& grid = guess.geometry;
  if (guess.found() &&
      (!cutsWholeCells(grid, sheet.sizeX, sheet.sizeY) || grid.cols > kMaxSplit || grid.rows > kMaxSplit)) {
    guess.problem = GridGuessProblem::NotCuttable;
  }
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
