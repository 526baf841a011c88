// The grid guessed from the loaded sheet: the pixels of its graphic, read in
// place, with the transparent colour when the user picked one.
#pragma once

#include <optional>

#include "app/app_state.h"
#include "kit/kit.h"
#include "sheet/grid_guess.h"

GridGuess guessSheetGrid(const ImageEntry& sheet, std::optional<KitColor> pickedTransparent);
