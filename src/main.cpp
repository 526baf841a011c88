// Kavrin: a sprite-sheet animation previewer. The command line, in GNU form:
//   kavrin [--scale N] [--follow] [IMAGE]   opens the window (with IMAGE as if dropped on it)
//   kavrin [--follow] --replay SCRIPT       runs headless with input from a replay script
//   kavrin --export OUT SHEET ...            writes the animation without a window
//   kavrin --help | --version
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/image_argument.h"
#include "app/main_loop.h"
#include "app/replay.h"
#include "export/export_command.h"
#include "kit/kit.h"
#include "sheet/follow.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kMaxWindowScale = 16;

const char kUsage[] =
    "Usage: kavrin [--scale N] [--follow] [IMAGE]\n"
    "       kavrin [--follow] --replay SCRIPT\n"
    "       kavrin --export OUT SHEET (--setup K | --grid COLSxROWS --order N,...)\n"
    "              [--frames-per-cell N] [--transparent R,G,B]\n"
    "              [--background none|black|white] [--scale N] [--once]\n"
    "       kavrin --help | --version\n";

const char kOptions[] =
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
    "                     .webp, .png (a strip of the cells) or / (numbered frames)\n"
    "    --setup K              the cells of entry K of the saved list (1 = newest)\n"
    "    --grid COLSxROWS       the cells across and down, with\n"
    "    --order N,...          the cells to play, numbered from 1 (at most 108)\n"
    "    --frames-per-cell N    60 Hz frames each cell shows (1 to 60)\n"
    "    --transparent R,G,B    this colour becomes transparent\n"
    "    --background none|black|white\n"
    "                           keep transparency (none) or lay over a colour\n"
    "    --scale N              enlarge by whole multiples (1 to 16)\n"
    "    --once                 play once instead of looping\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Keys: Escape quits. Saved setups live in Kavrin~animation_mode~.txt in the\n"
    "working directory.\n"
    "Exit status: 0 done, 1 a problem with the input, the output or the fonts,\n"
    "2 wrong usage, 255 no window could be opened.\n";

struct Options {
  bool help = false;
  bool version = false;
  bool follow = false;
  int scale = 0;  // 0: the largest that fits
  const char* replayScript = nullptr;
  const char* image = nullptr;
};

int usageError(const std::string& problem) {
  std::fprintf(stderr, "kavrin: %s\n%s", problem.c_str(), kUsage);
  return kUsageError;
}

bool parseScale(const char* text, int& scale) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > kMaxWindowScale) return false;
  scale = static_cast<int>(value);
  return true;
}

// 0 when the command line is good; otherwise the usage has been printed and
// the result is the exit code.
int parseOptions(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (options.image) return usageError("one IMAGE at most");
      options.image = argv[i];
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value and --name value both give a value.
    std::string name = arg.substr(0, arg.find('='));
    bool inlineValue = name.size() < arg.size();
    auto value = [&]() -> const char* {
      if (inlineValue) return argv[i] + name.size() + 1;
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    if (name == "--help" && !inlineValue) {
      options.help = true;
    } else if (name == "--version" && !inlineValue) {
      options.version = true;
    } else if (name == "--follow" && !inlineValue) {
      options.follow = true;
    } else if (name == "--scale") {
      const char* text = value();
      if (!text || !parseScale(text, options.scale)) return usageError("--scale takes a whole number from 1 to 16");
    } else if (name == "--replay") {
      options.replayScript = value();
      if (!options.replayScript) return usageError("--replay needs a SCRIPT");
    } else {
      return usageError("unknown option " + arg);
    }
  }
  if (options.replayScript && (options.image || options.scale != 0)) {
    return usageError("--replay takes no IMAGE and no --scale");
  }
  return 0;
}

int runWindow(const Options& options) {
  if (options.image) reportUnreadableImage(options.image);
  kitSetWindowScale(options.scale);
  if (programStart() != 0) return kitJapaneseFontMissing() ? 1 : -1;
  if (options.image) {
    // Taken on the first frame as if it had been dropped on the window.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(options.image, error);
    kitQueueDropPath(error ? options.image : path.c_str());
  }
  while (loopPass() == 0) {
  }
  return programShutdown();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--export") == 0) return runExport(argc, argv);
  Options options;
  if (int code = parseOptions(argc, argv, options)) return code;
  if (options.help) {
    std::fputs(kUsage, stdout);
    std::fputs(kOptions, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("kavrin " KAVRIN_VERSION);
    return 0;
  }
  if (options.follow) startFollowing();
  if (options.replayScript) {
    int code = runReplay(options.replayScript);
    return code == -1 && kitJapaneseFontMissing() ? 1 : code;
  }
  return runWindow(options);
}
