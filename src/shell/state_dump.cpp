/*
 * Gathers the program's state from the global app, the kit, the screen language and the sheet
 * follower into one JSON object and prints it. stateDumpLine creates the object and passes it to
 * the put functions in turn, each adding its own keys. The object keeps keys in the order they
 * were added, so the order of those calls is the order of the output. Nothing here writes to app.
 */
#include "shell/state_dump.h"

#include <nlohmann/json.hpp>

#include "kit/encoding.h"
#include "kit/headless.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "sheet/follow.h"
#include "texts/screen_texts.h"

namespace {

using Json = nlohmann::ordered_json;

// JSON strings have to be UTF-8 while app holds its texts as CP932, so every app text goes through
// here before it is stored.
std::string text(const char* cp932) { return cp932ToUtf8(cp932); }

// The AppState fields, each under its own name.
void putStateFields(Json& j) {
  // Written as the enum's number, so renumbering the screens changes the dump.
  j["screen"] = static_cast<int>(app.screen);
  j["subState"] = app.subState;
  j["errorState"] = app.errorState;
  j["lightBackground"] = app.lightBackground;
  j["mouseX"] = app.mouseX;
  j["mouseY"] = app.mouseY;
  j["armedLeft"] = app.armedLeft;
  j["anchorX"] = app.anchorX;
  j["lastTextWidth"] = app.lastTextWidth;
  j["viewLeft"] = app.viewLeft;
  j["viewTop"] = app.viewTop;
  j["viewRight"] = app.viewRight;
  j["viewBottom"] = app.viewBottom;
  j["cols"] = app.cols;
  j["rows"] = app.rows;
  j["typedDigit"] = app.typedDigit;
  j["activeField"] = app.activeField;
  j["editing"] = app.editing;
  j["caretX"] = app.caretX;
  j["layoutY"] = app.layoutY;
  // Takes each slot of app.sequence without regard to sequenceCount, so slots past the count can
  // show here; the holds in putTiming stop at the count.
  j["sequence"] = Json::array();
  for (int value : app.sequence) j["sequence"].push_back(value);
  j["sequenceCount"] = app.sequenceCount;
  j["replaceMode"] = app.replaceMode;
  j["pickedRed"] = app.pickedRed;
  j["pickedGreen"] = app.pickedGreen;
  j["pickedBlue"] = app.pickedBlue;
  j["playState"] = app.playState;
  j["noOutline"] = app.noOutline;
  j["sliderX"] = app.sliderX;
  j["sliderLeft"] = app.sliderLeft;
  j["sliderDragging"] = app.sliderDragging;
  j["frameTick"] = app.frameTick;
  j["panelLeft"] = app.panelLeft;
  j["panelRight"] = app.panelRight;
  j["zoom"] = app.zoom;
  j["paused"] = app.paused;
  j["shownEntry"] = app.shownEntry;
  j["writeResult"] = app.writeResult;
  j["commentStep"] = app.commentStep;
  j["commentText"] = text(app.commentText);
  j["savedSetCount"] = app.savedSetCount;
  j["chosenEntry"] = app.chosenEntry;
  j["chosenSizeX"] = app.chosenSizeX;
  j["chosenSizeY"] = app.chosenSizeY;
  j["chosenCols"] = app.chosenCols;
  j["chosenRows"] = app.chosenRows;
  j["chosenName"] = text(app.chosenName);
  j["chosenComment"] = text(app.chosenComment);
  j["setupLoadState"] = app.setupLoadState;
}

// The key is there even without a sheet, as null, so a reader can tell "no sheet" from a missing
// field.
void putSheet(Json& j) {
  if (app.sheet) {
    j["sheet"] = Json{{"name", text(app.sheet->name)}, {"sizeX", app.sheet->sizeX}, {"sizeY", app.sheet->sizeY},
                      {"X", app.sheet->X}, {"Y", app.sheet->Y}, {"flag", app.sheet->flag}};
  } else {
    j["sheet"] = nullptr;
  }
}

// app.cells must hold at least cellCount() entries; with a count of 0 it is not touched, cellSize
// is null and registered is an empty array.
void putCells(Json& j) {
  int cells = cellCount();
  j["cellCount"] = cells;
  j["cellSize"] = cells > 0 ? Json::array({app.cellLayout.cellWidth, app.cellLayout.cellHeight}) : Json(nullptr);
  j["registered"] = Json::array();
  for (int i = 0; i < cells; ++i) {
    // Lists the indexes of cells whose flag is exactly 1: flags 0, 1, 1 give [1,2].
    if (app.cells[i].flag == 1) j["registered"].push_back(i);
  }
  // Gives the number of loaded flags, not the flags themselves, and null while none are loaded.
  j["loadedCellFlags"] = app.loadedCellFlags ? Json(app.loadedCellFlagCount) : Json(nullptr);
}

void putSavedSets(Json& j) {
  j["savedSets"] = Json::array();
  // Bounded by the array's size as well as the count, so a savedSetCount above kMaxSavedSets
  // cannot read past the array.
  for (int i = 0; i < app.savedSetCount && i < kMaxSavedSets; ++i) {
    const SavedSet& set = app.savedSets[i];
    j["savedSets"].push_back(Json{{"name", text(set.name)},
                                  {"comment", text(set.comment)},
                                  {"sizeXText", text(set.sizeXText)},
                                  {"sizeYText", text(set.sizeYText)},
                                  {"colsText", text(set.colsText)},
                                  {"rowsText", text(set.rowsText)}});
  }
}

// The input counters and what the kit holds.
void putInputAndKit(Json& j) {
  // Starts as an object so that it prints {} when no counter runs. Only counters other than 0 are
  // added, keyed by slot number: slot 28 at 3 gives {"28":3}.
  j["keyCounters"] = Json::object();
  for (int slot = 0; slot < kKeyCounterCount; ++slot) {
    if (app.keyCounters[slot] != 0) j["keyCounters"][std::to_string(slot)] = app.keyCounters[slot];
  }
  KitColor trans = kitTransparentColor();
  // Splits the packed colour into red, green and blue: 0xFF8000 gives [255,128,0]. Bits above the
  // low 24 are dropped.
  j["transColor"] = Json::array({(trans >> 16) & 0xFF, (trans >> 8) & 0xFF, trans & 0xFF});
  j["dropsAccepted"] = kitDropsAccepted();
}

// Written whatever the cell count, unlike cellSize, which is null without cells.
void putGrid(Json& j) {
  const CellLayout& layout = app.cellLayout;
  j["cellWidth"] = layout.cellWidth;
  j["cellHeight"] = layout.cellHeight;
  j["offsetX"] = layout.offsetX;
  j["offsetY"] = layout.offsetY;
  j["gapX"] = layout.gapX;
  j["gapY"] = layout.gapY;
}

// The timing of the order: one hold per entry, and ping-pong.
void putTiming(Json& j) {
  j["holds"] = Json::array();
  for (int i = 0; i < app.sequenceCount && i < kMaxSequenceEntries; ++i) j["holds"].push_back(app.holds[i]);
  j["pingPong"] = app.pingPong ? 1 : 0;
}

void putLanguage(Json& j) { j["lang"] = languageCode(screenLanguage()); }

void putFollow(Json& j) {
  const FollowState& follow = app.follow;
  j["follow"] = follow.active ? Json{{"path", follow.path},
                                     {"reloads", follow.reloads},
                                     {"pending", followPending()},
                                     {"message", follow.message}}
                              : Json(nullptr);
}

}  // namespace

std::string stateDumpLine(long long framesRun) {
  Json j;
  j["frame"] = framesRun;
  putStateFields(j);
  putSheet(j);
  putCells(j);
  putSavedSets(j);
  putInputAndKit(j);
  putLanguage(j);
  putFollow(j);
  putGrid(j);
  putTiming(j);
  // Paths are bytes as the system gave them: those that are not UTF-8 show as U+FFFD.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}
