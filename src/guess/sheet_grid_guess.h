// The grid guessed from a sheet's pixels, read in place, with the transparent
// colour when the user picked one. A grid is only
// offered when the program can cut it: whole cells, at most 999 across and
// down; the first such candidate is the best.
#pragma once

#include <optional>
#include <string>

#include "guess/grid_guess.h"
#include "kit/kit.h"
#include "model/sheet_pixels.h"

GridGuess guessSheetGrid(const SheetPixels& sheet, std::optional<KitColor> pickedTransparent);
// Why no grid was guessed from the sheet, as one line for a message.
std::string gridGuessProblemText(const GridGuess& guess, const SheetPixels& sheet);
