// The grid guessed from the loaded sheet: the pixels of its graphic, read in
// place, with the transparent colour when the user picked one. A grid is only
// offered when the program can cut it: whole cells, at most 999 across and
// down; the first such candidate is the best.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/grid_guess.h"

GridGuess guessSheetGrid(const ImageEntry& sheet, std::optional<KitColor> pickedTransparent);
// Why no grid was guessed from the sheet, as one line for a message.
std::string gridGuessProblemText(const GridGuess& guess, const ImageEntry& sheet);
