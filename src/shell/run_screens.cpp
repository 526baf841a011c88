// The screens run in this program: on Windows and in a web page, where
// kavrin is one program, and in kavrin-screens, which kavrin starts on Linux.
#include "shell/run_screens.h"

#include <cstdlib>
#include <cstring>

#include "kit/files.h"
#include "kit/kit.h"
#include "sheet/follow.h"
#include "shell/image_argument.h"
#include "shell/main_loop.h"
#include "shell/replay.h"
#include "texts/screen_texts.h"

namespace {

int runWindow(const CommandLine& line) {
  if (line.image) reportUnreadableImage(line.image);
  kitSetWindowScale(line.windowScale);
  if (programStart() != 0) return kitJapaneseFontMissing() ? 1 : -1;
  if (line.image) {
    // Taken on the first frame as if it had been dropped on the window.
    kitQueueDropPath(absolutePath(line.image).c_str());
  }
  return kitRunFrames(windowPass, programShutdown);
}

// Without --lang the window speaks the user's language, and a replay Japanese
// whatever the locale, so that a script sees the same screens on every machine.
void chooseScreenLanguage(const CommandLine& line) {
  const LanguageChoice unnamed = line.form == RunForm::Window ? LanguageChoice::FromLocale : LanguageChoice::Japanese;
  useScreenLanguage(languageOf(line.language.value_or(unnamed)));
}

// A replay's frames are exact: the frame that starts a reload waits for its
// read. KAVRIN_FOLLOW_POLL=1 leaves saves unheard, as on a system without a
// file watch: a change is taken once the file has settled.
FollowOptions followOptions(RunForm form) {
  FollowOptions options;
  options.framesWaitForReads = form == RunForm::Replay;
  const char* pollOnly = std::getenv("KAVRIN_FOLLOW_POLL");
  options.watchForSaves = !(pollOnly && std::strcmp(pollOnly, "1") == 0);
  return options;
}

int runReplayScript(const CommandLine& line) {
  int code = runReplay(line.replayScript);
  return code == -1 && kitJapaneseFontMissing() ? 1 : code;
}

}  // namespace

int runScreens(const CommandLine& line, char**) {
  chooseScreenLanguage(line);
  if (line.follow) startFollowing(followOptions(line.form));
  return line.form == RunForm::Replay ? runReplayScript(line) : runWindow(line);
}
