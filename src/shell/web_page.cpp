// What the web page around the canvas asks of the running program (web/page.js
// calls these by name): which file names it takes as sheets, the language it
// speaks for the browser's, the words of a replay script's line, the list's
// file name, what it plays and the exports of it, a list file offered to take
// the place of the stored one, a save added to the list another page stored,
// and a file dropped while the animation plays. Linked into the web build
// only.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/atlas_export.h"
#include "export/export_format.h"
#include "export/export_frames.h"
#include "export/export_output.h"
#include "kit/encoding.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "list/setup_list.h"
#include "model/app_state.h"
#include "model/cells.h"
#include "model/state_animation.h"
#include "screens/playback_screens.h"
#include "sheet/intake.h"
#include "shell/replay.h"
#include "shell/state_dump.h"
#include "texts/language.h"

namespace {

using Json = nlohmann::ordered_json;

// The page's export buttons: what each says, and the end of the name its file
// is written under, which chooses the kind as it does for --export (a PNG
// strip's name says it is one).
struct PageExport {
  const char* name;
  const char* suffix;
};
const PageExport kPageExports[] = {
    {"GIF", ".gif"}, {"WebP", ".webp"}, {"APNG", ".apng"}, {"PNG", ".strip.png"}, {"atlas", ".json"},
};

std::string pageExportsText() {
  Json exports = Json::array();
  for (const PageExport& e : kPageExports) {
    // The kind of a file so named (a suffix alone is no export's name).
    const ExportFormat* format = exportFormatFor(std::string("export") + e.suffix);
    const bool atlas = format && format->kind == ExportKind::Atlas;
    exports.push_back({{"name", e.name}, {"suffix", e.suffix}, {"atlas", atlas}});
  }
  return exports.dump();
}

bool setupPlays() { return app.screen == PlaybackScreen && app.sheet && app.cells && app.sequenceCount > 0; }

// The animation that plays, as `kavrin --export` writes one.
Status exportPlayed(const std::string& out) {
  if (!setupPlays()) return Status::failure("no animation plays");
  const Animation played = playedAnimation();
  const SheetPixels sheet = shownSheetPixels();
  const ExportFormat* format = exportFormatFor(out);
  if (format && format->kind == ExportKind::Atlas) {
    return exportSheetAtlas(out, cp932ToUtf8(app.sheet->name), sheet.width, sheet.height, played);
  }
  if (!format || format->kind != ExportKind::Painted) return Status::failure(out + ": not an export's name");
  return writeAnimationOutput(*format, ExportLook{}, played, sheet, out);
}

}  // namespace

// The state after the last frame, as a replay's `state` prints it (the web
// checks read it).
extern "C" const char* kavrinState() {
  static std::string line;
  line = stateDumpLine(0);
  return line.c_str();
}

// Whether a file of this name (UTF-8) is one the program takes as a sheet.
extern "C" int kavrinTakesName(const char* name) {
  std::string cp932;
  return takesSheetName(name, cp932) ? 1 : 0;
}

// The language ("ja" or "en") the screens speak for the browser's language (a
// BCP 47 tag such as "ja-JP"; empty for none), as for the user's locale.
extern "C" const char* kavrinLanguageFor(const char* browserLanguage) {
  return languageCode(languageOfLocale(browserLanguage));
}

// Line lineNumber of a replay script, as the replay reads it:
// {"words":[...]} (none for a blank or comment line), or {"error":REASON}
// with what the replay says when it stops there.
extern "C" const char* kavrinReplayLine(const char* line, int lineNumber) {
  static std::string answer;
  std::vector<std::string> words;
  const Json split = splitReplayLine(line, words) ? Json{{"words", words}}
                                                  : Json{{"error", replayLineError(lineNumber, line)}};
  answer = split.dump(-1, ' ', false, Json::error_handler_t::replace);
  return answer.c_str();
}

// The saved-setup list's file name in the working folder.
extern "C" const char* kavrinListFileName() { return kSetupListFileName; }

// The page's exports, [{"name":..., "suffix":..., "atlas":...}...]: the atlas
// (its JSON beside the sheet it names) is one the page downloads with its sheet.
extern "C" const char* kavrinExports() {
  static const std::string exports = pageExportsText();
  return exports.c_str();
}

// The image extensions it takes, for the page's message on a file it does not.
extern "C" const char* kavrinImageExtensions() {
  static const std::string extensions = imageExtensionsText();
  return extensions.c_str();
}

// The file name (UTF-8) of the sheet whose animation plays; empty while none
// plays. The page's export buttons are live while it is not empty.
extern "C" const char* kavrinPlayedSheet() {
  static std::string name;
  name = setupPlays() ? cp932ToUtf8(app.sheet->name) : std::string();
  return name.c_str();
}

// Writes the export of the animation that plays at out, its kind chosen by
// out's name as --export chooses it; the program plays on untouched. 0
// written; 1 not, said on standard error.
extern "C" int kavrinExportPlayed(const char* out) {
  const Status written = exportPlayed(out);
  if (written.ok()) return 0;
  std::fprintf(stderr, "kavrin: %s\n", written.reason().c_str());
  return 1;
}

// Takes the list file the page wrote at path (in the working folder) as the
// saved-setup list, only when it is sound as a save checks a list; otherwise
// it is removed and the stored list stays as it was. 0 taken, 1 refused.
extern "C" int kavrinTakeList(const char* path) {
  if (!checkSetupListFile(path).ok() || !renameFile(path, kSetupListFileName).ok()) {
    static_cast<void>(removeFile(path));
    return 1;
  }
  // The load screen shows the new list's entries from now on.
  static_cast<void>(readSetupList());
  return 0;
}

// A save made in this page, added to the list as another page stored it: the
// page has put that list in the list's place, and the list this page's save
// wrote at from. 0 added; otherwise the list is as it was.
extern "C" int kavrinAddSavedEntry(const char* from) { return addNewestEntryOf(from); }

// A page cannot follow the sheet's file: a newer version is dropped on the
// canvas instead. Dropped while the animation plays, it goes to the
// replacement screen, which takes it (or says why not) as it takes any file
// dropped there. 1 when the replacement screen now waits for the drop.
extern "C" int kavrinOpenReplacement() {
  if (app.screen != PlaybackScreen) return 0;
  openReplacementScreen(app.sequence);
  kitAcceptDrops(1);
  return 1;
}
