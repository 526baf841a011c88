#include "export/export_command.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "export/export_format.h"
#include "export/export_frames.h"
#include "export/export_output.h"
#include "export/export_source.h"
#include "kit/kit.h"

namespace {

// The playback screen starts with its knob mid-bar: 60 - 90 / 3 frames a cell.
constexpr int kStartingFramesPerCell = 30;

const char kUsage[] =
    "usage: kavrin --export OUT SHEET (--setup K | --grid COLSxROWS --order N,N,...)\n"
    "              [--frames-per-cell N] [--transparent R,G,B] [--background none|black|white]\n"
    "              [--scale N] [--once]\n";

struct ExportRequest {
  std::vector<std::string> positional;  // OUT, SHEET
  const char* setup = nullptr;
  const char* grid = nullptr;
  const char* order = nullptr;
  const char* framesPerCell = nullptr;
  const char* transparent = nullptr;
  const char* background = nullptr;
  const char* scale = nullptr;
  bool once = false;
};

int usageError(const std::string& what) {
  std::fprintf(stderr, "kavrin: --export: %s\n%s", what.c_str(), kUsage);
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "kavrin: %s\n", message.c_str());
  return 1;
}

// Sorts the arguments into the request; false (with what) on a usage error.
bool readArguments(int argc, char** argv, ExportRequest& request, std::string& what) {
  struct ValueOption {
    const char* name;
    const char* ExportRequest::*value;
  };
  const ValueOption options[] = {
      {"--setup", &ExportRequest::setup},
      {"--grid", &ExportRequest::grid},
      {"--order", &ExportRequest::order},
      {"--frames-per-cell", &ExportRequest::framesPerCell},
      {"--transparent", &ExportRequest::transparent},
      {"--background", &ExportRequest::background},
      {"--scale", &ExportRequest::scale},
  };
  for (int i = 2; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--once") == 0) {
      if (request.once) {
        what = "--once is given twice";
        return false;
      }
      request.once = true;
      continue;
    }
    if (argument[0] != '-' || argument[1] == '\0') {
      request.positional.emplace_back(argument);
      continue;
    }
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : options) {
      if (std::strcmp(argument, candidate.name) == 0) option = &candidate;
    }
    if (!option) {
      what = std::string("unknown option ") + argument;
      return false;
    }
    if (i + 1 == argc) {
      what = std::string(argument) + " needs a value";
      return false;
    }
    if (request.*(option->value)) {
      what = std::string(argument) + " is given twice";
      return false;
    }
    request.*(option->value) = argv[++i];
  }
  if (request.positional.size() != 2) {
    what = "OUT and SHEET are needed, and nothing else besides options";
  } else if (request.setup && (request.grid || request.order)) {
    what = "--setup and --grid/--order exclude each other";
  } else if (!request.setup && !(request.grid && request.order)) {
    what =
        request.grid || request.order ? "--grid and --order go together" : "--setup or --grid with --order is needed";
  } else {
    return true;
  }
  return false;
}

// A plain decimal number from low to high.
bool parseNumber(const char* text, size_t length, int low, int high, int& value) {
  if (length == 0 || length > 9) return false;
  int parsed = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    parsed = parsed * 10 + (text[i] - '0');
  }
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parseNumber(const char* text, int low, int high, int& value) {
  return parseNumber(text, std::strlen(text), low, high, value);
}

// Numbers separated by the single character separator, each at least low.
bool parseList(const char* text, char separator, int low, int high, std::vector<int>& values) {
  values.clear();
  const char* start = text;
  for (;;) {
    const char* end = std::strchr(start, separator);
    const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    int value = 0;
    if (!parseNumber(start, length, low, high, value)) return false;
    values.push_back(value);
    if (!end) return true;
    start = end + 1;
  }
}

struct ExportSettings {
  int setup = 0;
  int cols = 0;
  int rows = 0;
  std::vector<int> order;
  int framesPerCell = kStartingFramesPerCell;
  int transparent[3] = {-1, -1, -1};
  ExportLook look;
};

// Checks every option's value; false with message naming the option.
bool readValues(const ExportRequest& request, ExportSettings& settings, std::string& message) {
  const auto refuse = [&message](const char* option, const char* value, const char* needed) {
    message = std::string(option) + " " + value + ": " + needed;
    return false;
  };
  if (request.setup && !parseNumber(request.setup, 1, INT_MAX, settings.setup)) {
    return refuse("--setup", request.setup, "an entry number from 1 is needed");
  }
  if (request.grid) {
    std::vector<int> split;
    if (!parseList(request.grid, 'x', 0, INT_MAX, split) || split.size() != 2) {
      return refuse("--grid", request.grid, "COLSxROWS is needed, as 4x2");
    }
    settings.cols = split[0];
    settings.rows = split[1];
    if (!parseList(request.order, ',', 0, INT_MAX, settings.order)) {
      return refuse("--order", request.order, "cell numbers separated by commas are needed");
    }
    if (settings.order.size() > static_cast<size_t>(kMaxSequenceEntries)) {
      return refuse("--order", request.order, "at most 108 entries are played");
    }
  }
  if (request.framesPerCell && !parseNumber(request.framesPerCell, 1, 60, settings.framesPerCell)) {
    return refuse("--frames-per-cell", request.framesPerCell, "1 to 60 is needed");
  }
  if (request.transparent) {
    std::vector<int> colour;
    if (!parseList(request.transparent, ',', 0, 255, colour) || colour.size() != 3) {
      return refuse("--transparent", request.transparent, "R,G,B of 0 to 255 each is needed");
    }
    for (int i = 0; i < 3; ++i) settings.transparent[i] = colour[i];
    settings.look.keyTransparent = 1;
  }
  if (request.scale && !parseNumber(request.scale, 1, 16, settings.look.scale)) {
    return refuse("--scale", request.scale, "1 to 16 is needed");
  }
  if (request.background) {
    const std::string background = request.background;
    if (background == "black") {
      settings.look.background = ExportBackground::Black;
    } else if (background == "white") {
      settings.look.background = ExportBackground::White;
    } else if (background != "none") {
      return refuse("--background", request.background, "none, black or white is needed");
    }
  }
  return true;
}

int exportAnimation(const ExportFormat& format, const std::string& out, const std::string& sheet,
                    const ExportSettings& settings, bool once) {
  // As after a pick: graphics made from now on carry the colour.
  if (settings.look.keyTransparent) {
    kitSetTransparentColor(settings.transparent[0], settings.transparent[1], settings.transparent[2]);
  }
  std::string message;
  ExportFrames frames;
  frames.framesPerCell = settings.framesPerCell;
  frames.once = once ? 1 : 0;
  int result = loadExportSheet(sheet, message);
  if (result == 0) {
    result = settings.setup ? useSavedSetup(settings.setup, message)
                            : useGrid(settings.cols, settings.rows, settings.order, message);
  }
  if (result == 0) result = cutExportCells(message);
  if (result == 0) result = buildExportFrames(settings.look, frames, message);
  if (result == 0) {
    result = writeExportOutput(format, frames, out, message);
    if (result != 0) message = out + ": " + message;
  }
  freeExportFrames(frames);
  releaseExportSource();
  return result == 0 ? 0 : failure(message);
}

}  // namespace

int runExport(int argc, char** argv) {
  ExportRequest request;
  std::string what;
  if (!readArguments(argc, argv, request, what)) return usageError(what);
  const std::string& out = request.positional[0];
  const ExportFormat* format = exportFormatFor(out);
  if (!format) return failure(out + ": the output must end in .gif, .webp, .png or / (a folder of frames)");
  ExportSettings settings;
  std::string message;
  if (!readValues(request, settings, message)) return failure(message);
  return exportAnimation(*format, out, request.positional[1], settings, request.once);
}
