#include "export/sheet_animations.h"

#include <cstring>

#include "app/app_state.h"
#include "kit/encoding.h"
#include "kit/files.h"
#include "playback/setup_list.h"
#include "sheet/cells.h"
#include "ui/screen_texts.h"

Status takePlayedOrder(AtlasAnimation& animation) {
  animation.frames.clear();
  for (int i = 0; i < app.sequenceCount; ++i) {
    const CellRect cell = cellRectAt(app.sequence[i] - 1);
    animation.frames.push_back(AtlasRect{cell.x, cell.y, cell.width, cell.height});
  }
  if (animation.frames.empty()) return Status::failure("the play order is empty");
  animation.holds.assign(app.holds.begin(), app.holds.begin() + app.sequenceCount);
  animation.pingPong = app.pingPong == 1;
  return Status::success();
}

namespace {

// Cuts the sheet by the split in force and adds its play order as an animation.
Status addAnimation(const std::string& name, const AnimationsRequest& request,
                    std::vector<AtlasAnimation>& animations) {
  AtlasAnimation animation;
  animation.name = name;
  animation.framesPerCell = request.framesPerCell;
  animation.once = request.once;
  Status result = cutExportCells();
  if (result.ok() && request.orderAll && !request.setup && !request.allSetups) {
    result = orderShownCells(request.transparent.has_value());
  }
  if (request.pingPong) app.pingPong = 1;
  if (result.ok()) result = takePlayedOrder(animation);
  if (result.ok()) animations.push_back(animation);
  return result;
}

Status addSavedSetup(int k, const AnimationsRequest& request, SetupNamer nameSetup,
                     std::vector<AtlasAnimation>& animations) {
  const Status used = useSavedSetup(k);
  if (!used.ok()) return used;
  // Setups without a comment are saved with the screens' "No Comment".
  const bool commented = std::strcmp(app.chosenComment, fixedTexts.noComment) != 0;
  const std::string comment = commented ? cp932ToUtf8(app.chosenComment) : std::string();
  return addAnimation(nameSetup(k, comment, fileNameStem(request.sheet)), request, animations);
}

// Every entry is checked, so one the list reader refuses makes the list
// damaged, as it does for saving; entries for another size are skipped.
Status addAllSetups(const AnimationsRequest& request, SetupNamer nameSetup, std::vector<AtlasAnimation>& animations,
                    std::string& note) {
  const Status listed = readSetupListStatus();
  if (!listed.ok()) return listed;
  const int count = app.savedSetCount;
  int skipped = 0;
  for (int k = 1; k <= count; ++k) {
    if (readChosenDetails(k) != 0) {
      return Status::failure(std::string(kSetupListFileName) + ": entry " + std::to_string(k) + " is damaged");
    }
    if (app.chosenSizeX != app.sheet->sizeX || app.chosenSizeY != app.sheet->sizeY) {
      ++skipped;
      continue;
    }
    if (const Status added = addSavedSetup(k, request, nameSetup, animations); !added.ok()) return added;
  }
  const std::string size = std::to_string(app.sheet->sizeX) + "x" + std::to_string(app.sheet->sizeY);
  if (skipped > 0) {
    note = std::to_string(skipped) + " of " + std::to_string(count) + " saved setups skipped: not for a " + size +
           " sheet";
  }
  if (animations.empty()) {
    return Status::failure(std::string(kSetupListFileName) + ": no saved setup is for a " + size + " sheet (" +
                           std::to_string(count) + " saved)");
  }
  return Status::success();
}

Status collectAnimations(const AnimationsRequest& request, SetupNamer nameSetup,
                         std::vector<AtlasAnimation>& animations, std::string& note) {
  if (request.allSetups) return addAllSetups(request, nameSetup, animations, note);
  if (request.setup) return addSavedSetup(request.setup, request, nameSetup, animations);
  const Status used = request.guess ? useGuessedGrid(request.order, request.transparent) : useGrid(request.grid, request.order);
  if (!used.ok()) return used;
  const std::string name = request.name.empty() ? fileNameStem(request.sheet) : request.name;
  return addAnimation(name, request, animations);
}

}  // namespace

Status loadSheetAnimations(const AnimationsRequest& request, SetupNamer nameSetup,
                           std::vector<AtlasAnimation>& animations, std::string& note) {
  if (loadScreenTexts() != 0) return Status::failure("the screens' texts have no cp932 form");
  const Status loaded = loadExportSheet(request.sheet);
  if (!loaded.ok()) return loaded;
  return collectAnimations(request, nameSetup, animations, note);
}
