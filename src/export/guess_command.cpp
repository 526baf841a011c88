/*
 * Guesses one sheet's grid for the command line: the sheet is loaded with no picked transparent
 * colour, measured, released, and only then is a result or a problem printed.
 */
#include "export/guess_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "export/export_source.h"
#include "guess/sheet_grid_guess.h"

namespace {

// An ordered_json keeps the keys as listed here, where the plain json type would sort them by
// name.
void printGrid(const GridGeometry& g) {
  const nlohmann::ordered_json line = {{"cols", g.cols},           {"rows", g.rows},       {"cellWidth", g.cellWidth},
                                       {"cellHeight", g.cellHeight}, {"offsetX", g.offsetX}, {"offsetY", g.offsetY},
                                       {"gapX", g.gapX},           {"gapY", g.gapY}};
  std::puts(line.dump().c_str());
}

}  // namespace

int runGuess(const char* sheet, bool candidates) {
  ExportSheet loaded;
  if (const Status read = loadExportSheet(sheet, std::nullopt, loaded); !read.ok()) {
    std::fprintf(stderr, "kavrin: %s\n", read.reason().c_str());
    return 1;
  }
  const GridGuess guess = guessSheetGrid(loaded.pixels(), std::nullopt);
  const std::string problem = gridGuessProblemText(guess, loaded.pixels());
  // The problem's text reads the pixels, so it is made before this release, even when a grid was
  // found and the text goes unused.
  releaseExportSheet(loaded);
  if (!guess.found()) {
    std::fprintf(stderr, "kavrin: %s: %s\n", sheet, problem.c_str());
    return 1;
  }
  const int shown = candidates ? guess.candidateCount() : 1;
  for (int i = 0; i < shown; ++i) printGrid(guess.candidate(i));
  return 0;
}
