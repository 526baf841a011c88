#include "export/sheet_animations.h"

#include "kit/encoding.h"
#include "kit/files.h"
#include "ui/screen_texts.h"

namespace {

// The request's speed, loop and ping-pong given to animation, added under name.
void addAnimation(const std::string& name, Animation animation, const AnimationsRequest& request,
                  std::vector<NamedAnimation>& animations) {
  animation.framesPerCell = request.framesPerCell;
  animation.once = request.once;
  if (request.pingPong) animation.pingPong = true;
  animations.push_back(NamedAnimation{name, animation});
}

// Adds saved entry k, read before into saved.
void addSavedSetup(int k, const SavedEntry& saved, const AnimationsRequest& request, SetupNamer nameSetup,
                   std::vector<NamedAnimation>& animations) {
  // Setups without a comment are saved with the screens' "No Comment".
  const bool commented = saved.comment != fixedTexts.noComment;
  const std::string comment = commented ? cp932ToUtf8(saved.comment) : std::string();
  addAnimation(nameSetup(k, comment, fileNameStem(request.sheet)), saved.animation, request, animations);
}

// Every entry is checked, so one the list reader refuses makes the list
// damaged, as it does for saving; entries for another size are skipped.
Status addAllSetups(const AnimationsRequest& request, const SheetPixels& sheet, SetupNamer nameSetup,
                    std::vector<NamedAnimation>& animations, std::string& note) {
  int count = 0;
  if (const Status listed = countSavedSetups(count); !listed.ok()) return listed;
  int skipped = 0;
  for (int k = 1; k <= count; ++k) {
    SavedEntry saved;
    if (!readSavedEntry(k, saved).ok()) {
      return Status::failure(std::string(kSetupListFileName) + ": entry " + std::to_string(k) + " is damaged");
    }
    if (saved.sheetWidth != sheet.width || saved.sheetHeight != sheet.height) {
      ++skipped;
      continue;
    }
    if (const Status fits = savedSetupFits(k, saved, sheet); !fits.ok()) return fits;
    addSavedSetup(k, saved, request, nameSetup, animations);
  }
  const std::string size = std::to_string(sheet.width) + "x" + std::to_string(sheet.height);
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

Status collectAnimations(const AnimationsRequest& request, const SheetPixels& sheet, SetupNamer nameSetup,
                         std::vector<NamedAnimation>& animations, std::string& note) {
  if (request.allSetups) return addAllSetups(request, sheet, nameSetup, animations, note);
  if (request.setup) {
    SavedEntry saved;
    if (const Status used = useSavedSetup(request.setup, sheet, saved); !used.ok()) return used;
    addSavedSetup(request.setup, saved, request, nameSetup, animations);
    return Status::success();
  }
  Animation animation;
  Status used = request.guess ? useGuessedGrid(request.order, request.transparent, sheet, animation)
                              : useGrid(request.grid, request.order, sheet, animation);
  if (used.ok() && request.orderAll) used = orderShownCells(sheet, request.transparent.has_value(), animation);
  if (!used.ok()) return used;
  addAnimation(request.name.empty() ? fileNameStem(request.sheet) : request.name, animation, request, animations);
  return Status::success();
}

}  // namespace

Status loadSheetAnimations(const AnimationsRequest& request, SetupNamer nameSetup, ExportSheet& sheet,
                           std::vector<NamedAnimation>& animations, std::string& note) {
  if (loadScreenTexts() != 0) return Status::failure("the screens' texts have no cp932 form");
  const Status loaded = loadExportSheet(request.sheet, request.transparent, sheet);
  if (!loaded.ok()) return loaded;
  return collectAnimations(request, sheet.pixels(), nameSetup, animations, note);
}
