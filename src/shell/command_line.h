// The command line, every form of it:
//   kavrin [--scale N] [--follow] [IMAGE]     the window, with IMAGE as if dropped on it
//   kavrin [--follow] --replay SCRIPT         headless, with input from a replay script
//   kavrin --export OUT SHEET ...             the animation written without a window
//   kavrin --guess SHEET [--candidates]       the grid read from the sheet, one JSON line
//                                             (--candidates: up to three, best first)
//   kavrin --help | --version
// One parser reads them all against one table of options, and one usage text
// names them all.
#pragma once

#include <optional>
#include <string>

#include "export/export_arguments.h"
#include "kit/status.h"
#include "texts/language.h"

enum class RunForm { Window, Replay, Export, Guess, Help, Version };

struct CommandLine {
  RunForm form = RunForm::Window;
  bool help = false;
  bool version = false;
  bool follow = false;
  int windowScale = 0;  // 0: the largest that fits
  const char* replayScript = nullptr;
  const char* guessSheet = nullptr;
  bool guessCandidates = false;  // --guess prints every candidate, best first
  const char* image = nullptr;
  // --lang, which every form takes; unset, the window follows the user's
  // locale and the other forms speak Japanese.
  std::optional<LanguageChoice> language;
  ExportArguments exportArguments;
};

constexpr int kUsageErrorExit = 2;

// Reads argv into line. A usage error fails with the problem to print; form
// then says which form was being read.
Status readCommandLine(int argc, char** argv, CommandLine& line);

// Prints the problem and the usage of that form on standard error; the result
// is the exit code for a usage error.
int usageError(RunForm form, const std::string& problem);

// The same for options of the export form that do not go together, found once
// the command line has been read.
int exportUsageError(const std::string& problem);

// The usage and what each option does, on standard output.
void printHelp();
