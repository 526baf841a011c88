/*
 * Narrows a guess made from a sheet's pixels to the candidates that cutProblem accepts for the
 * sheet's size, and words the reason when none is offered. The texts read problem first and need
 * cut only for NotCuttable, so the two fields must be set together.
 */
#include "guess/sheet_grid_guess.h"

#include "model/grid_rules.h"

GridGuess guessSheetGrid(const SheetPixels& sheet, std::optional<KitColor> pickedTransparent) {
  const GridGuess read = guessGrid(sheet, pickedTransparent);
  if (!read.found()) return read;
  // The candidates the program can cut, in their order.
  GridGuess guess;
  // Counts the kept grids and picks the slot: 0 is geometry, n is alternatives[n - 1]. If
  // candidates 1 and 2 pass, they become geometry and alternatives[0].
  int kept = 0;
  for (int i = 0; i < read.candidateCount(); ++i) {
    const GridGeometry& grid = read.candidate(i);
    const CutProblem problem = cutProblem(grid, sheet.width, sheet.height);
    if (i == 0) guess.cut = problem;
    if (problem != CutProblem::None) continue;
    (kept == 0 ? guess.geometry : guess.alternatives[kept - 1]) = grid;
    ++kept;
  }
  if (kept == 0) guess.problem = GridGuessProblem::NotCuttable;
  // Clears the reason left by a failed first candidate, since a later one was kept.
  if (kept > 0) guess.cut = CutProblem::None;
  guess.alternativeCount = kept > 0 ? kept - 1 : 0;
  return guess;
}

std::string gridGuessProblemText(const GridGuess& guess, const SheetPixels& sheet) {
  switch (guess.problem) {
    case GridGuessProblem::NothingDrawn:
      return "no grid: every pixel is background (transparent, or the colour of the corners)";
    case GridGuessProblem::NoRepeatingCells:
      return "no grid is clear: nothing repeats across or down";
    case GridGuessProblem::NotCuttable:
      return "the grid it shows cannot be cut: " + cutProblemText(guess.cut, sheet.width, sheet.height);
    case GridGuessProblem::None:
      break;
  }
  return "";
}
