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

#include "kit/status.h"
#include "ui/language.h"

enum class RunForm { Window, Replay, Export, Guess, Help, Version };

// The export form's operands and options as written. Export reads the values
// itself: a value it cannot use is a problem with the input (exit 1), not a
// usage error; options that do not go together are (exportUsageError).
struct ExportArguments {
  const char* out = nullptr;
  const char* sheet = nullptr;
  const char* setup = nullptr;
  const char* grid = nullptr;
  const char* cell = nullptr;    // with --grid: WxH
  const char* offset = nullptr;  // with --grid: X,Y
  const char* gap = nullptr;     // with --grid: X,Y
  const char* order = nullptr;
  const char* framesPerCell = nullptr;
  const char* transparent = nullptr;
  const char* background = nullptr;
  const char* scale = nullptr;
  const char* name = nullptr;   // an atlas's or Godot resource's animation from --grid
  const char* godot = nullptr;  // .tres: the engine's major version, 3 or 4
  bool allSetups = false;
  bool guess = false;  // the grid read from the sheet, in place of --grid
  bool once = false;
  bool pingPong = false;  // the order forward and back
};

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
