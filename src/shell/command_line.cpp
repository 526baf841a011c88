/*
 * Turns argv into a CommandLine and prints the usage texts. readCommandLine looks at argv[1] to
 * pick one of two Grammar values; readArguments then walks the arguments under that grammar's
 * rules, finds each option in kOptions and stores it through the row's take function. Rules about
 * the line as a whole run last, through checkLine, and only when no single argument failed. Text
 * values are kept as pointers into argv, so argv has to outlive the CommandLine. The first problem
 * stops the reading and comes back as a failed Status, which usageError prints together with the
 * usage.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "kit/whole_number.h"

namespace {

// The same bound is written out as 16 in kOptionsHelp and in the --scale row of kOptions, so the
// three change together.
constexpr int kMaxWindowScale = 16;

// One synopsis per form. The usage lists them all; a usage error of the export
// form shows its own alone.
const char kWindowSynopsis[] = "kavrin [--scale N] [--follow] [IMAGE]\n";
const char kReplaySynopsis[] = "kavrin [--follow] --replay SCRIPT\n";
// Several forms in one string: the continuation lines carry their own indent of seven spaces or
// more, because printUsage indents only the start of each array entry.
const char kExportSynopsis[] =
    "kavrin --export OUT SHEET (--setup K | --grid COLSxROWS --order N,...)\n"
    "              [--frames-per-cell N] [--transparent R,G,B]\n"
    "              [--background none|black|white] [--scale N] [--once] [--pingpong]\n"
    "       kavrin --export OUT.json SHEET (--setup K | --all-setups | --grid COLSxROWS --order N,...)\n"
    "              [--frames-per-cell N] [--name NAME] [--once] [--pingpong]\n"
    "       kavrin --export OUT.tres SHEET (--setup K | --all-setups | --grid COLSxROWS --order N,...)\n"
    "              [--frames-per-cell N] [--name NAME] [--once] [--pingpong] [--transparent R,G,B]\n"
    "              [--godot 3|4]\n"
    "              --grid also with [--cell WxH] [--offset X,Y] [--gap X,Y]; --order all;\n"
    "              --guess in place of --grid and its options\n";
const char kGuessSynopsis[] = "kavrin --guess SHEET [--candidates]\n";
const char kInformationSynopsis[] = "kavrin --help | --version\n";
// Printed in this order. A synopsis left out of the array still compiles but is missing from the
// help.
const char* const kSynopses[] = {kWindowSynopsis, kReplaySynopsis, kExportSynopsis, kGuessSynopsis,
                                 kInformationSynopsis};

// Begins with an empty line because printHelp writes it straight after the last synopsis.
const char kOptionsHelp[] =
    "\n"
    "Previews the animation held in a sprite sheet. IMAGE (.png, .bmp, .jpg, .tga,\n"
    ".dds or .argb) is taken as if it had been dropped on the window.\n"
    "\n"
    "Options:\n"
    "  --scale N          open the window at N x 640 x 480 (1 to 16); by default the\n"
    "                     largest whole multiple that fits the screen\n"
    "  --follow           reload the sheet when its file changes on disk, and keep\n"
    "                     running while another window is active\n"
    "  --replay SCRIPT    run without a window, driven by the commands of SCRIPT\n"
    "                     (- for standard input); see kavrin(1)\n"
    "  --export OUT SHEET write the animation without a window: OUT ending in .gif,\n"
    "                     .webp, .apng, .png (a strip of the cells) or / (numbered\n"
    "                     frames); OUT ending in .json: an atlas naming the cells\n"
    "                     of SHEET for game engines (Phaser, PixiJS), durations in ms;\n"
    "                     OUT ending in .tres: Godot's SpriteFrames of the cells,\n"
    "                     with the sheet as a PNG beside it (see kavrin(1))\n"
    "    --setup K              the cells of entry K of the saved list (1 = newest)\n"
    "    --all-setups           .json, .tres: one animation per saved setup of\n"
    "                           SHEET's size\n"
    "    --grid COLSxROWS       the cells across and down, with\n"
    "    --order N,...|all      the cells to play, numbered from 1 row by row (at\n"
    "                           most 108); all: every cell not wholly transparent;\n"
    "                           N:H holds cell N H times as long (H 1 to 9)\n"
    "    --cell WxH             with --grid: the cell size in pixels (by default the\n"
    "                           largest that the counts fit)\n"
    "    --offset X,Y           with --grid: the margin before the first cell\n"
    "    --gap X,Y              with --grid: the pixels between neighbouring cells\n"
    "    --guess                the grid read from SHEET's own pixels, in place of\n"
    "                           --grid and its options\n"

    "    --frames-per-cell N    60 Hz frames each cell shows (1 to 60)\n"
    "    --transparent R,G,B    this colour becomes transparent\n"
    "    --background none|black|white\n"
    "                           keep transparency (none) or lay over a colour\n"
    "    --scale N              enlarge by whole multiples (1 to 16)\n"
    "    --name NAME            .json, .tres: the name of the --grid animation (by\n"
    "                           default SHEET's file name without its extension)\n"
    "    --godot 3|4            .tres: for Godot 3 or Godot 4 (the default)\n"
    "    --once                 play once instead of looping\n"
    "    --pingpong             play the order forward and back, its ends once\n"
    "  --guess SHEET      print the grid read from SHEET's pixels as one JSON line\n"
    "                     (cols, rows, cellWidth, cellHeight, offsetX, offsetY,\n"
    "                     gapX, gapY), or say on standard error why none is clear\n"
    "    --candidates     up to three grids that explain SHEET, best first, a line\n"
    "                     each\n"
    "  --lang ja|en|auto  the screens in Japanese or English, or (auto) in the\n"
    "                     language of LANGUAGE, LC_ALL, LC_MESSAGES or LANG; the\n"
    "                     window takes auto by default, the other forms ja\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Keys: Escape quits. On the playback screen: Space pauses and resumes; while\n"
    "paused, Left and Right step through the order, Home goes to its first entry,\n"
    "Up and Down hold the entry shown longer or shorter (x1 to x9); P plays the\n"
    "order forward and back; + and - zoom, 0 shows the cell at its own size. On\n"
    "the order screen: A appends every cell that shows something, Backspace\n"
    "empties the order. On the split screen: G fills the grid from the sheet.\n"
    "Saved setups live in Kavrin~animation_mode~.txt in the working directory.\n"
    "Exit status: 0 done, 1 a problem with the input, the output or the fonts,\n"
    "2 wrong usage, 255 no window could be opened.\n";

// After the first synopsis the heading turns into seven spaces, the width of "Usage: ", so the
// later ones line up under it.
void printUsage(std::FILE* to) {
  const char* heading = "Usage: ";
  for (const char* synopsis : kSynopses) {
    std::fputs(heading, to);
    std::fputs(synopsis, to);
    heading = "       ";
  }
}

// Which grammars take an option, a bit each: an option that every form takes
// names them all.
enum Grammars : unsigned { kProgramGrammar = 1, kExportGrammar = 2 };

// An option: which grammars take it, whether a value follows it, and what it
// sets (the value is null for a flag). take is false for a value the option
// cannot use.
struct Option {
  const char* name;
  // Bits of Grammars. One spelling may have two rows with different bits, as --scale and --guess
  // do, each with its own value rule and take function.
  unsigned grammars;
  bool takesValue;
  // A plain function pointer, so it can carry no state: the setters below therefore get the member
  // they set as a template argument.
  bool (*take)(CommandLine& line, const char* value);
  // The problem reported for a missing or refused value; null: "NAME needs a value".
  const char* valueProblem;
};

// Each flag gets its own instance with the signature of Option::take. The value goes unused, as
// readArguments passes null for an option without one.
template <bool CommandLine::*flag>
bool setFlag(CommandLine& line, const char*) {
  line.*flag = true;
  return true;
}

// Keeps the text unparsed and accepts whatever comes, even an empty string; main hands these
// arguments to checkExportOptions once the whole line has been read.
template <const char* ExportArguments::*field>
bool keepExportValue(CommandLine& line, const char* value) {
  line.exportArguments.*field = value;
  return true;
}

// The range starts at 1 because 0 is what windowScale holds when no --scale was given;
// checkProgramLine relies on that to notice the option.
bool setWindowScale(CommandLine& line, const char* value) {
  return parseWholeNumber(value, 1, kMaxWindowScale, line.windowScale);
}

// The pointer being non-null is what marks a replay: checkProgramLine tests it, not the text, so
// an empty SCRIPT counts as given too.
bool setReplayScript(CommandLine& line, const char* value) {
  line.replayScript = value;
  return true;
}

bool setGuessSheet(CommandLine& line, const char* value) {
  line.guessSheet = value;
  return true;
}

// Reads into a local first, so a refused value leaves line.language as it was: unset, or holding
// the choice of an earlier --lang.
bool setLanguage(CommandLine& line, const char* value) {
  LanguageChoice choice{};
  if (!readLanguageChoice(value, choice)) return false;
  line.language = choice;
  return true;
}

template <bool ExportArguments::*flag>
bool setExportFlag(CommandLine& line, const char*) {
  line.exportArguments.*flag = true;
  return true;
}

// Rows of the same name must not share a grammar bit, since findOption returns the first match.
// `kavrin --guess a.png` meets the first --guess row and stores a.png in guessSheet; `kavrin
// --export o.gif a.png --guess` meets the second, which takes no value and sets
// exportArguments.guess. Likewise --scale is parsed at once for the window but kept as text for
// the export form.
const Option kOptions[] = {
    {"--help", kProgramGrammar, false, setFlag<&CommandLine::help>, nullptr},
    {"--version", kProgramGrammar, false, setFlag<&CommandLine::version>, nullptr},
    {"--follow", kProgramGrammar, false, setFlag<&CommandLine::follow>, nullptr},
    {"--scale", kProgramGrammar, true, setWindowScale, "--scale takes a whole number from 1 to 16"},
    {"--replay", kProgramGrammar, true, setReplayScript, "--replay needs a SCRIPT"},
    {"--guess", kProgramGrammar, true, setGuessSheet, "--guess needs a SHEET"},
    {"--candidates", kProgramGrammar, false, setFlag<&CommandLine::guessCandidates>, nullptr},
    {"--setup", kExportGrammar, true, keepExportValue<&ExportArguments::setup>, nullptr},
    {"--grid", kExportGrammar, true, keepExportValue<&ExportArguments::grid>, nullptr},
    {"--order", kExportGrammar, true, keepExportValue<&ExportArguments::order>, nullptr},
    {"--cell", kExportGrammar, true, keepExportValue<&ExportArguments::cell>, nullptr},
    {"--offset", kExportGrammar, true, keepExportValue<&ExportArguments::offset>, nullptr},
    {"--gap", kExportGrammar, true, keepExportValue<&ExportArguments::gap>, nullptr},
    {"--guess", kExportGrammar, false, setExportFlag<&ExportArguments::guess>, nullptr},
    {"--frames-per-cell", kExportGrammar, true, keepExportValue<&ExportArguments::framesPerCell>, nullptr},
    {"--transparent", kExportGrammar, true, keepExportValue<&ExportArguments::transparent>, nullptr},
    {"--background", kExportGrammar, true, keepExportValue<&ExportArguments::background>, nullptr},
    {"--scale", kExportGrammar, true, keepExportValue<&ExportArguments::scale>, nullptr},
    {"--name", kExportGrammar, true, keepExportValue<&ExportArguments::name>, nullptr},
    {"--godot", kExportGrammar, true, keepExportValue<&ExportArguments::godot>, nullptr},
    {"--all-setups", kExportGrammar, false, setExportFlag<&ExportArguments::allSetups>, nullptr},
    {"--once", kExportGrammar, false, setExportFlag<&ExportArguments::once>, nullptr},
    {"--pingpong", kExportGrammar, false, setExportFlag<&ExportArguments::pingPong>, nullptr},
    {"--lang", kProgramGrammar | kExportGrammar, true, setLanguage, "--lang takes ja, en or auto"},
};
// Sizes the marks in readArguments, one per row, so a new row needs no change there.
constexpr size_t kOptionCount = std::size(kOptions);

// Serves a missing value and a refused one alike. A row whose take can return false therefore
// carries its own text, because "needs a value" would mislead someone who gave one.
std::string valueProblem(const Option& option) {
  return option.valueProblem ? option.valueProblem : std::string(option.name) + " needs a value";
}

// Null for an unknown name and also for an option of the other grammar, so `kavrin --grid 4x2` is
// reported as an unknown option. The name has to match in full; abbreviations are not accepted.
const Option* findOption(const std::string& name, unsigned grammar) {
  for (const Option& option : kOptions) {
    if ((option.grammars & grammar) && name == option.name) return &option;
  }
  return nullptr;
}

// "-" alone is an operand (standard input, or a file of that name).
bool isOption(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

// IMAGE of the program's forms: a second one is refused at once.
Status takeImage(CommandLine& line, int, const char* argument) {
  // The pointer itself records that an operand has come, so the index is not needed.
  if (line.image) return Status::failure("one IMAGE at most");
  line.image = argument;
  return Status::success();
}

// OUT and SHEET of the export form; their count is checked once every option
// has been read.
Status takeExportOperand(CommandLine& line, int index, const char* argument) {
  // A third operand is not stored, but readArguments still counts it, and that count is what makes
  // checkExportLine refuse the line.
  if (index == 0) line.exportArguments.out = argument;
  if (index == 1) line.exportArguments.sheet = argument;
  return Status::success();
}

// What no single argument shows: the forms' rules for the whole line. Help
// comes before the version, and both before running.
Status checkProgramLine(CommandLine& line, int) {
  // These rules come before the choice of form, so they hold with --help as well: `kavrin --help
  // --replay s.txt a.png` is a usage error and prints no help text. --follow is missing here
  // because a replay may use it.
  if (line.replayScript && (line.image || line.windowScale != 0)) {
    return Status::failure("--replay takes no IMAGE and no --scale");
  }
  if (line.guessSheet && (line.replayScript || line.image || line.windowScale != 0 || line.follow)) {
    return Status::failure("--guess takes no IMAGE, --replay, --scale or --follow");
  }
  if (line.guessCandidates && !line.guessSheet) return Status::failure("--candidates goes with --guess SHEET");
  // The order of the chain is the precedence: `--version --help` gives Help, whichever is written
  // first. Guess and Replay cannot compete at this point, as the check above refuses the two
  // together.
  line.form = line.help           ? RunForm::Help
              : line.version      ? RunForm::Version
              : line.guessSheet   ? RunForm::Guess
              : line.replayScript ? RunForm::Replay
                                  : RunForm::Window;
  return Status::success();
}

// Whether the options go together is for export to say (exportUsageError):
// it knows its formats.
Status checkExportLine(CommandLine&, int operandCount) {
  // Once this passes, both out and sheet have been set, because takeExportOperand has seen exactly
  // the indexes 0 and 1.
  if (operandCount != 2) return Status::failure("OUT and SHEET are needed, and nothing else besides options");
  return Status::success();
}

// The two grammars of the command line. The program's forms (window, replay,
// help, version) are written the GNU way: "--name=value" or "--name value",
// "--" ends the options, and a later option overrides an earlier one. The
// export form, written by scripts, takes "--name value" only and each option
// once, so a repeated or mistyped option is never silently dropped.
struct Grammar {
  // Tested against Option::grammars, so it must be a single Grammars bit.
  unsigned bit;
  int firstArgument;  // argv index of the first argument it reads
  // When false, an argument such as `--scale=2` is looked up with its "=2" and so ends as an
  // unknown option.
  bool valueAfterEquals;
  // When false, "--" is looked up like any other option and refused, as no row has that name.
  bool doubleDashEndsOptions;
  // When false, a repeated option runs its take function again: `--scale 2 --scale 3` leaves 3.
  bool eachOptionOnce;
  const char* problemPrefix;  // before every problem it reports
  Status (*takeOperand)(CommandLine& line, int index, const char* argument);
  // Called once, after the last argument, with the number of operands seen, stored or not.
  Status (*checkLine)(CommandLine& line, int operandCount);
};

// The values go by position, in the order of the struct; the three bools in a row are easy to swap
// unnoticed.
const Grammar kProgram{kProgramGrammar, 1, true, true, false, "", takeImage, checkProgramLine};
// Reading starts at argv[2] because argv[1] is "--export" itself, which for that reason has no row
// in kOptions.
const Grammar kExport{kExportGrammar, 2, false, false, true, "--export: ", takeExportOperand, checkExportLine};

// On failure line keeps whatever was stored before the problem. Its form is then still the one
// readCommandLine set, since checkProgramLine assigns it only after its checks have passed.
Status readArguments(const Grammar& grammar, int argc, char** argv, CommandLine& line) {
  int operandCount = 0;
  // One mark per row of kOptions, by the row's position in the table.
  bool given[kOptionCount] = {};
  bool optionsEnded = false;
  for (int i = grammar.firstArgument; i < argc; ++i) {
    const char* argument = argv[i];
    // Tested before anything else, so that after "--" a name such as -x.png is an operand. An
    // empty argument is an operand as well.
    if (optionsEnded || !isOption(argument)) {
      // The first operand gets index 0, and the count left at the end goes to checkLine.
      if (Status taken = grammar.takeOperand(line, operandCount++, argument); !taken.ok()) return taken;
      continue;
    }
    if (grammar.doubleDashEndsOptions && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    // Cuts at the first "=", so the value may hold more of them: `--replay=a=b` gives the name
    // --replay and the value a=b.
    const char* equals = grammar.valueAfterEquals ? std::strchr(argument, '=') : nullptr;
    const std::string name = equals ? std::string(argument, equals) : std::string(argument);
    const Option* option = findOption(name, grammar.bit);
    // The second half refuses a value attached to a flag, as in `--help=yes`. The message quotes
    // the argument as typed, not just the name.
    if (!option || (equals && !option->takesValue)) return Status::failure(std::string("unknown option ") + argument);
    const char* value = nullptr;
    if (option->takesValue) {
      // The next argument is taken whatever it looks like, so a value may begin with a dash, and
      // ++i keeps the loop from reading it again. `--scale=` yields an empty string, which is left
      // to take to judge; null means that argv ended after the option.
      value = equals ? equals + 1 : i + 1 < argc ? argv[++i] : nullptr;
      if (!value) return Status::failure(valueProblem(*option));
    }
    // findOption returns a pointer into kOptions, so the difference is the row number and stays
    // within the array.
    bool& seen = given[option - kOptions];
    if (seen && grammar.eachOptionOnce) return Status::failure(name + " is given twice");
    seen = true;
    if (!option->take(line, value)) return Status::failure(valueProblem(*option));
  }
  return grammar.checkLine(line, operandCount);
}

}  // namespace

Status readCommandLine(int argc, char** argv, CommandLine& line) {
  // Counts only as the very first argument. In `kavrin --follow --export o.gif s.png` the
  // program's grammar applies, and --export is an unknown option there.
  const bool exporting = argc >= 2 && std::strcmp(argv[1], "--export") == 0;
  const Grammar& grammar = exporting ? kExport : kProgram;
  // Set before the reading, so that a failure already tells usageError which usage to show. For
  // the program's forms Window is provisional until checkProgramLine settles it.
  line.form = exporting ? RunForm::Export : RunForm::Window;
  Status read = readArguments(grammar, argc, argv, line);
  if (read.ok()) return read;
  // For example, "--grid is given twice" becomes "--export: --grid is given twice"; the program's
  // own prefix is empty.
  return Status::failure(grammar.problemPrefix + read.reason());
}

// Prints and returns the code without exiting, so the caller has to pass it on. Every form other
// than Export gets the full list of synopses.
int usageError(RunForm form, const std::string& problem) {
  std::fprintf(stderr, "kavrin: %s\n", problem.c_str());
  if (form == RunForm::Export) {
    // Export's scripts look for this line.
    std::fputs("usage: ", stderr);
    std::fputs(kExportSynopsis, stderr);
  } else {
    printUsage(stderr);
  }
  return kUsageErrorExit;
}

int exportUsageError(const std::string& problem) {
  // Adds the prefix here because this problem did not come through readCommandLine; callers pass
  // it bare.
  return usageError(RunForm::Export, kExport.problemPrefix + problem);
}

void printHelp() {
  printUsage(stdout);
  std::fputs(kOptionsHelp, stdout);
}
