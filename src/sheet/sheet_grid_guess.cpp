#include "sheet/sheet_grid_guess.h"

GridGuess guessSheetGrid(const ImageEntry& sheet, std::optional<KitColor> pickedTransparent) {
  GuessPixels image{nullptr, sheet.sizeX, sheet.sizeY, 0};
  if (kitGraphicView(sheet.handle, &image.pixels, &image.stride, nullptr) != 0) image.pixels = nullptr;
  return guessGrid(image, pickedTransparent);
}
