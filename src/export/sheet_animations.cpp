/*
 * Turns an export request into the named animations for its sheet. The sheet is loaded first,
 * because saved setups and grids alike are matched against its pixels; then the request's source
 * picks one of three paths: every saved setup, one of them, or a grid given or guessed. All three
 * end in addAnimation, which lays the request's playing options over what the source held. The
 * first failure is returned at once, and animations may by then hold some entries.
 */
#include "export/sheet_animations.h"

#include "export/export_format.h"
#include "kit/encoding.h"
#include "kit/files.h"
#include "texts/screen_texts.h"

namespace {

// The request's speed, loop and ping-pong given to animation, added under name.
void addAnimation(const std::string& name, Animation animation, const ExportRequest& request,
                  std::vector<NamedAnimation>& animations) {
  animation.framesPerCell = request.framesPerCell;
  animation.once = request.once;
  // Speed and once are overwritten, but ping-pong is only ever switched on: a saved setup that has
  // it keeps it when the request does not ask for it.
  if (request.pingPong) animation.pingPong = true;
  animations.push_back(NamedAnimation{name, animation});
}

// Adds saved entry k, read before into saved, named as the format names it.
void addSavedSetup(int k, const SavedEntry& saved, const ExportRequest& request,
                   std::vector<NamedAnimation>& animations) {
  // A format without a namer gets an empty name, and the screens' texts, loaded only for formats
  // with one, are not touched.
  const SetupNamer nameSetup = request.format->nameSetup;
  if (!nameSetup) {
    addAnimation(std::string(), saved.animation, request, animations);
    return;
  }
  // Setups without a comment are saved with the screens' "No Comment".
  const bool commented = saved.comment != fixedTexts.noComment;
  // Saved comments are cp932 while names are UTF-8; a setup without a comment hands the namer an
  // empty string.
  const std::string comment = commented ? cp932ToUtf8(saved.comment) : std::string();
  addAnimation(nameSetup(k, comment, fileNameStem(request.sheet)), saved.animation, request, animations);
}

// Every entry is checked, so one the list reader refuses makes the list
// damaged, as it does for saving; entries for another size are skipped.
Status addAllSetups(const ExportRequest& request, const SheetPixels& sheet, std::vector<NamedAnimation>& animations,
                    std::string& note) {
  int count = 0;
  if (const Status listed = countSavedSetups(count); !listed.ok()) return listed;
  int skipped = 0;
  // Saved entries are numbered from 1.
  for (int k = 1; k <= count; ++k) {
    SavedEntry saved;
    if (!readSavedEntry(k, saved).ok()) {
      return Status::failure(std::string(kSetupListFileName) + ": entry " + std::to_string(k) + " is damaged");
    }
    if (saved.sheetWidth != sheet.width || saved.sheetHeight != sheet.height) {
      ++skipped;
      continue;
    }
    // Unlike an entry for another size, one of the right size that does not fit ends the whole
    // export.
    if (const Status fits = savedSetupFits(k, saved, sheet); !fits.ok()) return fits;
    addSavedSetup(k, saved, request, animations);
  }
  const std::string size = std::to_string(sheet.width) + "x" + std::to_string(sheet.height);
  if (skipped > 0) {
    note = std::to_string(skipped) + " of " + std::to_string(count) + " saved setups skipped: not for a " + size +
           " sheet";
  }
  // Relies on animations arriving empty. An empty list of setups ends here too, reported as "(0
  // saved)".
  if (animations.empty()) {
    return Status::failure(std::string(kSetupListFileName) + ": no saved setup is for a " + size + " sheet (" +
                           std::to_string(count) + " saved)");
  }
  return Status::success();
}

Status addGridAnimation(const ExportRequest& request, const SheetPixels& sheet,
                        std::vector<NamedAnimation>& animations) {
  Animation animation;
  // Only the guess needs the transparent colour here; a given grid is taken from the request as it
  // is.
  Status used = request.source == AnimationSource::GuessedGrid
                    ? useGuessedGrid(request.order, request.transparent, sheet, animation)
                    : useGrid(request.grid, request.order, sheet, animation);
  // Runs after the grid is settled, since it replaces the order with one drawn from that grid's
  // cells.
  if (used.ok() && request.order.everyShownCell) {
    used = orderShownCells(sheet, request.transparent.has_value(), animation);
  }
  if (!used.ok()) return used;
  addAnimation(request.name.empty() ? fileNameStem(request.sheet) : request.name, animation, request, animations);
  return Status::success();
}

// Only the path for every saved setup writes note; the others leave it as it was.
Status collectAnimations(const ExportRequest& request, const SheetPixels& sheet,
                         std::vector<NamedAnimation>& animations, std::string& note) {
  if (request.source == AnimationSource::EverySavedSetup) return addAllSetups(request, sheet, animations, note);
  if (request.source == AnimationSource::SavedSetup) {
    SavedEntry saved;
    if (const Status used = useSavedSetup(request.setup, sheet, saved); !used.ok()) return used;
    addSavedSetup(request.setup, saved, request, animations);
    return Status::success();
  }
  return addGridAnimation(request, sheet, animations);
}

}  // namespace

Status loadSheetAnimations(const ExportRequest& request, ExportSheet& sheet, std::vector<NamedAnimation>& animations,
                           std::string& note) {
  // Naming a saved setup tells a comment from the screens' "No Comment".
  if (request.format->nameSetup && loadScreenTexts() != 0) {
    // Returned before the sheet is loaded.
    return Status::failure("the screens' texts have no cp932 form");
  }
  const Status loaded = loadExportSheet(request.sheet, request.transparent, sheet);
  if (!loaded.ok()) return loaded;
  return collectAnimations(request, sheet.pixels(), animations, note);
}
