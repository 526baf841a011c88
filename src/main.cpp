// Kavrin: a sprite-sheet animation previewer. app/command_line.h lists the
// forms of its command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/image_argument.h"
#include "app/main_loop.h"
#include "app/replay.h"
#include "export/export_command.h"
#include "export/guess_command.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "kit/process.h"
#include "sheet/follow.h"
#include "ui/screen_texts.h"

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

int main(int argc, char** argv) {
  kitTakeProcess(argc, argv);
  CommandLine line;
  if (Status read = readCommandLine(argc, argv, line); !read.ok()) return usageError(line.form, read.reason());
  switch (line.form) {
    case RunForm::Help:
      printHelp();
      return 0;
    case RunForm::Version:
      std::puts("kavrin " KAVRIN_VERSION);
      return 0;
    case RunForm::Export:
      return runExport(line.exportArguments);
    case RunForm::Guess:
      return runGuess(line.guessSheet, line.guessCandidates);
    case RunForm::Replay:
      chooseScreenLanguage(line);
      if (line.follow) startFollowing(followOptions(line.form));
      return runReplayScript(line);
    case RunForm::Window:
      chooseScreenLanguage(line);
      if (line.follow) startFollowing(followOptions(line.form));
      return runWindow(line);
  }
  return kUsageErrorExit;
}
