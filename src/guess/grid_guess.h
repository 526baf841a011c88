// The grid a sheet's own pixels show: how many cells across and down, their
// size, the margin before the first and the gap between them. Read from the
// decoded pixels alone, so the split screen and the command line guess alike.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/kit.h"
#include "model/grid_geometry.h"
#include "model/grid_rules.h"

// Why no grid was guessed.
enum class GridGuessProblem {
  None,
  NothingDrawn,      // every pixel is background
  NoRepeatingCells,  // one picture, or nothing that repeats across or down
  NotCuttable,       // a grid the program cannot cut (GridGuess::cut says why)
};


struct GridGuess {
  GridGuessProblem problem = GridGuessProblem::None;
  CutProblem cut = CutProblem::None;  // when NotCuttable: why the best grid the pixels show cannot be cut
  GridGeometry geometry;  // the best grid, set when problem is None
  // Grids that explain the sheet nearly as well, next best first: a frame
  // and its half, square frames and their double.
  GridGeometry alternatives[kMaxGridCandidates - 1];
  int alternativeCount = 0;

  bool found() const { return problem == GridGuessProblem::None; }
  // The best and the alternatives: 0 when nothing was found.
  int candidateCount() const { return found() ? 1 + alternativeCount : 0; }
  // Candidate i, 0 the best.
  const GridGeometry& candidate(int i) const { return i == 0 ? geometry : alternatives[i - 1]; }
};

// Background is what lies between cells: fully transparent pixels, pixels of
// the transparent colour (0x00RRGGBB) when one is given, and on a sheet whose
// corners share one opaque colour, that colour. Cells are found from the
// lines of background between them, or, where frames touch, from the period
// with which the picture repeats across and down. Reads every pixel once.
GridGuess guessGrid(const KitPixelView& image, std::optional<std::uint32_t> transparent);
