/*
 * Turns an animation into the frames a painted format writes. The play order is walked once,
 * collecting each step's time and the distinct cells it shows, so a cell that is shown repeatedly
 * is stored once. The pictures then either point straight into the sheet or, when the look changes
 * something, into one block painted here, which freeExportFrames releases.
 */
#include "export/export_frames.h"

#include <cstdlib>

#include "kit/kit.h"

namespace {

KitColor backgroundColor(ExportBackground background) {
  return background == ExportBackground::White ? kitColor(255, 255, 255) : kitColor(0, 0, 0);
}

// One cell's pixels with the look applied, into picture (scaled size, rows
// packed).
void paintPicture(const SheetPixels& sheet, const GridGeometry& grid, int cellIndex, const ExportLook& look,
                  std::uint32_t* picture) {
  const std::uint32_t* cell = cellPixels(sheet, grid, cellIndex);
  const int cellWidth = grid.cellWidth, cellHeight = grid.cellHeight;
  const KitColor background = backgroundColor(look.background);
  const int scale = look.scale;
  const size_t pictureWidth = static_cast<size_t>(cellWidth) * scale;
  for (int y = 0; y < cellHeight; ++y) {
    const std::uint32_t* source = cell + static_cast<size_t>(y) * sheet.stride;
    std::uint32_t* row = picture + static_cast<size_t>(y) * scale * pictureWidth;
    for (int x = 0; x < cellWidth; ++x) {
      // The transparent colour is taken out before the background goes in, so that the background
      // shows in its place. Only the low 24 bits are compared; the pixel's alpha plays no part.
      std::uint32_t pixel = source[x];
      // Left out as drawing leaves out the transparent colour.
      if (look.keyTransparent != 0 && (pixel & 0xFFFFFF) == sheet.transparent) pixel = 0;
      // With a background the result is forced opaque.
      if (look.background != ExportBackground::None) pixel = 0xFF000000u | kitPixelOver(background, pixel);
      for (int i = 0; i < scale; ++i) row[static_cast<size_t>(x) * scale + i] = pixel;
    }
    // The other rows of the scaled block repeat the first.
    for (int i = 1; i < scale; ++i) {
      // At scale 3 each source row fills three picture rows: the loop above paints the first and
      // this one copies it twice.
      std::uint32_t* copy = row + i * pictureWidth;
      for (size_t x = 0; x < pictureWidth; ++x) copy[x] = row[x];
    }
  }
}

}  // namespace

Status buildExportFrames(const Animation& animation, const SheetPixels& sheet, const ExportLook& look,
                         ExportFrames& frames) {
  frames.once = animation.once ? 1 : 0;
  frames.frameCount = 0;
  int cellOfPicture[kMaxSequenceEntries];
  frames.pictureCount = 0;
  // Looks each step's cell up among the pictures found so far and adds it if new. Steps showing
  // cells 5, 7, 5 give two pictures and framePicture 0, 1, 0.
  forEachPlayedStep(animation, [&](const PlayedStep& step) {
    frames.shownTicks[frames.frameCount] = step.ticks;
    int picture = 0;
    while (picture < frames.pictureCount && cellOfPicture[picture] != step.cell) ++picture;
    if (picture == frames.pictureCount) cellOfPicture[frames.pictureCount++] = step.cell;
    frames.framePicture[frames.frameCount++] = picture;
  });
  const GridGeometry& grid = animation.grid;
  frames.width = grid.cellWidth * look.scale;
  frames.height = grid.cellHeight * look.scale;
  const bool asTheSheetHasThem =
      look.scale == 1 && look.keyTransparent == 0 && look.background == ExportBackground::None;
  if (asTheSheetHasThem) {
    // Nothing is copied here: the pictures are the sheet's own rows, so the sheet must outlive
    // frames, and the stride is the sheet's, not the frame's width.
    frames.stride = sheet.stride;
    for (int picture = 0; picture < frames.pictureCount; ++picture) {
      frames.pictures[picture] = cellPixels(sheet, grid, cellOfPicture[picture]);
    }
    return Status::success();
  }
  const size_t pictureSize = static_cast<size_t>(frames.width) * static_cast<size_t>(frames.height);
  // One block holds all the pictures end to end, 4 bytes a pixel. The size is worked out in
  // size_t, as an int could overflow.
  frames.painted = static_cast<std::uint32_t*>(std::malloc(pictureSize * frames.pictureCount * 4));
  if (!frames.painted) return Status::failure("not enough memory for the frames");
  frames.stride = frames.width;
  for (int picture = 0; picture < frames.pictureCount; ++picture) {
    std::uint32_t* painted = frames.painted + pictureSize * picture;
    paintPicture(sheet, grid, cellOfPicture[picture], look, painted);
    frames.pictures[picture] = painted;
  }
  return Status::success();
}

void freeExportFrames(ExportFrames& frames) {
  // painted is null when the pictures are the sheet's own, and free then does nothing. The sheet's
  // pixels are not released here.
  std::free(frames.painted);
  frames.painted = nullptr;
  frames.pictureCount = 0;
}
