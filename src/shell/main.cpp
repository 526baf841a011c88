// Kavrin: a sprite-sheet animation previewer. shell/command_line.h lists the
// forms of its command line.
#include <cstdio>

#include "export/export_command.h"
#include "export/export_request.h"
#include "export/guess_command.h"
#include "kit/process.h"
#include "shell/command_line.h"
#include "shell/run_screens.h"

int main(int argc, char** argv) {
  kitTakeProcess(argc, argv);
  CommandLine line;
  // line.form is usable even after a failure, because readCommandLine sets it before it reads the
  // options.
  if (Status read = readCommandLine(argc, argv, line); !read.ok()) return usageError(line.form, read.reason());
  switch (line.form) {
    case RunForm::Help:
      printHelp();
      return 0;
    case RunForm::Version:
      std::puts("kavrin " KAVRIN_VERSION);
      return 0;
    case RunForm::Export:
      // Options that do not go together end here with the usage exit code, before runExport
      // starts.
      if (Status usage = checkExportOptions(line.exportArguments); !usage.ok()) return exportUsageError(usage.reason());
      return runExport(line.exportArguments);
    case RunForm::Guess:
      return runGuess(line.guessSheet, line.guessCandidates);
    case RunForm::Replay:
    case RunForm::Window:
      return runScreens(line, argv);
  }
  // Reached only if form holds a value outside the enum, as every case above returns.
  return kUsageErrorExit;
}
