#include "export/export_frames.h"

#include <cstdlib>

#include "kit/kit.h"

namespace {

KitColor backgroundColor(ExportBackground background) {
  return background == ExportBackground::White ? kitColor(255, 255, 255) : kitColor(0, 0, 0);
}

// One cell's pixels with the look applied, into picture (scaled size).
void paintPicture(const std::uint32_t* cell, int cellWidth, int cellHeight, const ExportLook& look,
                  std::uint32_t* picture) {
  const KitColor background = backgroundColor(look.background);
  const int scale = look.scale;
  const size_t pictureWidth = static_cast<size_t>(cellWidth) * scale;
  for (int y = 0; y < cellHeight; ++y) {
    std::uint32_t* row = picture + static_cast<size_t>(y) * scale * pictureWidth;
    for (int x = 0; x < cellWidth; ++x) {
      std::uint32_t pixel = cell[static_cast<size_t>(y) * cellWidth + x];
      if (look.background != ExportBackground::None) {
        pixel = 0xFF000000u | kitPixelOver(background, pixel);
      } else if ((pixel >> 24) == 0) {
        pixel = 0;
      }
      for (int i = 0; i < scale; ++i) row[static_cast<size_t>(x) * scale + i] = pixel;
    }
    // The other rows of the scaled block repeat the first.
    for (int i = 1; i < scale; ++i) {
      std::uint32_t* copy = row + i * pictureWidth;
      for (size_t x = 0; x < pictureWidth; ++x) copy[x] = row[x];
    }
  }
}

}  // namespace

int buildExportFrames(const ExportLook& look, ExportFrames& frames, std::string& message) {
  frames.frameCount = app.sequenceCount;
  int cellOfPicture[kMaxSequenceEntries];
  frames.pictureCount = 0;
  for (int i = 0; i < app.sequenceCount; ++i) {
    const int cell = app.sequence[i] - 1;
    int picture = 0;
    while (picture < frames.pictureCount && cellOfPicture[picture] != cell) ++picture;
    if (picture == frames.pictureCount) cellOfPicture[frames.pictureCount++] = cell;
    frames.framePicture[i] = picture;
  }
  const int cellWidth = app.cells[0].sizeX;
  const int cellHeight = app.cells[0].sizeY;
  frames.width = cellWidth * look.scale;
  frames.height = cellHeight * look.scale;
  const size_t pictureSize = static_cast<size_t>(frames.width) * static_cast<size_t>(frames.height);
  const size_t cellSize = static_cast<size_t>(cellWidth) * static_cast<size_t>(cellHeight);
  frames.pictures = static_cast<std::uint32_t*>(std::malloc(pictureSize * frames.pictureCount * 4));
  auto* cell = static_cast<std::uint32_t*>(std::malloc(cellSize * 4));
  int result = 0;
  if (!frames.pictures || !cell) {
    message = "not enough memory for the frames";
    result = 1;
  }
  for (int picture = 0; picture < frames.pictureCount && result == 0; ++picture) {
    if (kitGraphicPixels(app.cells[cellOfPicture[picture]].handle, look.keyTransparent, cell) != 0) {
      message = "cell " + std::to_string(cellOfPicture[picture] + 1) + " cannot be read";
      result = 1;
    } else {
      paintPicture(cell, cellWidth, cellHeight, look, frames.pictures + pictureSize * picture);
    }
  }
  std::free(cell);
  if (result != 0) freeExportFrames(frames);
  return result;
}

void freeExportFrames(ExportFrames& frames) {
  std::free(frames.pictures);
  frames.pictures = nullptr;
  frames.pictureCount = 0;
}
