#include "export/export_source.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/image_argument.h"
#include "kit/kit.h"
#include "playback/setup_list.h"
#include "sheet/cells.h"
#include "sheet/intake.h"

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

int loadExportSheet(const std::string& path, std::string& message) {
  if (const char* reason = unreadableFileReason(path.c_str())) {
    message = path + ": cannot be opened (" + reason + ")";
    return 1;
  }
  kitQueueDropPath(path.c_str());
  DropInfo drop{};
  if (takeDrops(&drop, 1) != 1) {
    message = path +
              ": not an image Kavrin loads (a name of under 100 bytes ending in .bmp, .jpg, .png, .dds, .argb or"
              " .tga, content of one of these kinds, at most 16384 pixels a side)";
    return 1;
  }
  if (buildSheet(drop) != 1) {
    kitDeleteGraphic(drop.handle);
    message = path + ": not enough memory for the sheet";
    return 1;
  }
  return 0;
}

int useSavedSetup(int k, std::string& message) {
  const std::string list = kSetupListFileName;
  if (std::FILE* file = std::fopen(kSetupListFileName, "r")) {
    std::fclose(file);
  } else {
    message = list + ": cannot be opened in the working directory (" + std::strerror(errno) + ")";
    return 1;
  }
  if (readSetupList() != 0) {
    message = list + ": damaged, its entries cannot be read";
    return 1;
  }
  const std::string entry = list + ": entry " + std::to_string(k);
  if (k > app.savedSetCount) {
    message = entry + " is missing (the list holds " + std::to_string(app.savedSetCount) + ")";
    return 1;
  }
  if (readChosenDetails(k) != 0) {
    message = entry + " is damaged";
    return 1;
  }
  if (app.chosenSizeX != app.sheet->sizeX || app.chosenSizeY != app.sheet->sizeY) {
    message = entry + " is for a " + sizeText(app.chosenSizeX, app.chosenSizeY) + " sheet, the sheet is " +
              sizeText(app.sheet->sizeX, app.sheet->sizeY);
    return 1;
  }
  if (readChosenSetup(k) != 0) {
    message = entry + " is damaged";
    return 1;
  }
  if (app.sheet->sizeX / app.cols < 1 || app.sheet->sizeY / app.rows < 1) {
    message = entry + " splits the sheet " + sizeText(app.cols, app.rows) + ", into cells of no pixels";
    return 1;
  }
  return 0;
}

int useGrid(int cols, int rows, const std::vector<int>& order, std::string& message) {
  const std::string grid = "--grid " + sizeText(cols, rows);
  if (cols < 1 || rows < 1 || cols > kMaxSplit || rows > kMaxSplit) {
    message = grid + ": the sheet is split 1 to " + std::to_string(kMaxSplit) + " cells across and down";
    return 1;
  }
  if (app.sheet->sizeX / cols < 2 || app.sheet->sizeY / rows < 2) {
    message = grid + ": cells of the " + sizeText(app.sheet->sizeX, app.sheet->sizeY) +
              " sheet would be smaller than 2x2 pixels";
    return 1;
  }
  const int cellTotal = cols * rows;
  for (int cell : order) {
    if (cell < 1 || cell > cellTotal) {
      message = "--order: cell " + std::to_string(cell) + " is outside the " + sizeText(cols, rows) +
                " grid (cells 1 to " + std::to_string(cellTotal) + ")";
      return 1;
    }
  }
  app.cols = cols;
  app.rows = rows;
  std::memset(app.sequence, 0, sizeof app.sequence);
  for (size_t i = 0; i < order.size(); ++i) app.sequence[i] = order[i];
  app.sequenceCount = static_cast<int>(order.size());
  return 0;
}

int cutExportCells(std::string& message) {
  const int count = app.cols * app.rows;
  ImageEntry* cells = sliceSheet(*app.sheet, app.cols, app.rows, app.sheet->sizeX, app.sheet->sizeY);
  if (!cells) {
    message = "not enough memory for " + std::to_string(count) + " cells";
    return 1;
  }
  adoptCells(cells, count);
  return 0;
}

void releaseExportSource() {
  freeCells();
  releaseSheet();
  if (app.softImage != 0) kitDeletePixelImage(app.softImage);
  app.softImage = 0;
  std::free(app.loadedCellFlags);
  app.loadedCellFlags = nullptr;
}
