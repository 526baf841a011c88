#include "export/atlas_export.h"

#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "export/atlas_json.h"
#include "export/export_source.h"
#include "kit/encoding.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "playback/setup_list.h"
#include "sheet/cells.h"
#include "ui/screen_texts.h"

namespace {

// The rectangles of the play order's cells, as the split cut them.
Status playedRects(std::vector<AtlasRect>& rects) {
  rects.clear();
  for (int i = 0; i < app.sequenceCount; ++i) {
    const CellRect cell = cellRectAt(app.sequence[i] - 1);
    rects.push_back(AtlasRect{cell.x, cell.y, cell.width, cell.height});
  }
  if (rects.empty()) return Status::failure("the play order is empty");
  return Status::success();
}

// The play order of the cells as they are cut, as the animation of this name.
Status playedAnimation(const std::string& name, int framesPerCell, bool once, AtlasAnimation& animation) {
  animation.name = name;
  animation.framesPerCell = framesPerCell;
  animation.once = once;
  return playedRects(animation.frames);
}

// Cuts the sheet by the split in force and adds its play order as an animation.
Status addAnimation(const std::string& name, const AtlasRequest& request, std::vector<AtlasAnimation>& animations) {
  AtlasAnimation animation;
  Status result = cutExportCells();
  if (result.ok() && request.orderAll && !request.setup && !request.allSetups) result = orderShownCells(false);
  if (result.ok()) result = playedAnimation(name, request.framesPerCell, request.once, animation);
  if (result.ok()) animations.push_back(animation);
  return result;
}

// A saved setup is called by its comment, or by its place when it has none.
std::string setupName(int k) {
  if (std::strcmp(app.chosenComment, fixedTexts.noComment) == 0) {
    return "setup " + std::to_string(k);
  }
  return cp932ToUtf8(app.chosenComment);
}

Status addSavedSetup(int k, const AtlasRequest& request, std::vector<AtlasAnimation>& animations) {
  const Status used = useSavedSetup(k);
  if (!used.ok()) return used;
  return addAnimation(setupName(k), request, animations);
}

// Every entry is checked, so one the list reader refuses makes the list
// damaged, as it does for saving; entries for another size are skipped.
Status addAllSetups(const AtlasRequest& request, std::vector<AtlasAnimation>& animations, std::string& note) {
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
    if (const Status added = addSavedSetup(k, request, animations); !added.ok()) return added;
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

Status collectAnimations(const AtlasRequest& request, std::vector<AtlasAnimation>& animations, std::string& note) {
  if (request.allSetups) return addAllSetups(request, animations, note);
  if (request.setup) return addSavedSetup(request.setup, request, animations);
  const Status used = request.guess ? useGuessedGrid(request.order, std::nullopt) : useGrid(request.grid, request.order);
  if (!used.ok()) return used;
  const std::string name =
      request.name.empty() ? fileNameStem(request.sheet) : request.name;
  return addAnimation(name, request, animations);
}

Status saveText(const std::string& out, const std::string& text) {
  FileSave save;
  Status result = beginSave(out.c_str(), save);
  if (!result.ok()) return Status::failure("cannot write " + result.reason());
  if (std::fwrite(text.data(), 1, text.size(), save.file) != text.size()) {
    abandonSave(save);
    return Status::failure("cannot write " + out);
  }
  result = finishSave(save);
  return result.ok() ? result : Status::failure("cannot write " + result.reason());
}

const AtlasWriter kWriter{"Kavrin " KAVRIN_HOMEPAGE, KAVRIN_VERSION};

}  // namespace

Status exportAtlas(const AtlasRequest& request, std::string& note) {
  // Setups without a comment are saved with the screens' "No Comment".
  if (loadScreenTexts() != 0) return Status::failure("the screens' texts have no cp932 form");
  std::vector<AtlasAnimation> animations;
  Status result = loadExportSheet(request.sheet);
  if (result.ok()) result = collectAnimations(request, animations, note);
  if (result.ok()) {
    const AtlasSheet sheet{pathFromFolderOf(absolutePath(request.out), absolutePath(request.sheet)), app.sheet->sizeX,
                           app.sheet->sizeY};
    result = saveText(request.out, atlasJson(sheet, animations, kWriter));
  }
  releaseExportSource();
  return result;
}

Status exportPlayedAtlas(const std::string& out, int framesPerCell, bool once) {
  const std::string sheetName = cp932ToUtf8(app.sheet->name);
  AtlasAnimation animation;
  const Status played = playedAnimation(fileNameStem(sheetName), framesPerCell, once, animation);
  if (!played.ok()) return played;
  const AtlasSheet sheet{sheetName, app.sheet->sizeX, app.sheet->sizeY};
  return saveText(out, atlasJson(sheet, {animation}, kWriter));
}
