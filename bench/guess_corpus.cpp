// How often the grid guess is right on real game sheets: the corpus that
// bench/fetch_guess_corpus.py gathers from Debian's game-data packages, each
// sheet with the grid its game declares. Prints the share of first guesses
// that are right, overall and by kind of sheet, the share whose declared grid
// is among the candidates, and lists every miss (the declared grid, then the
// guess) on standard error.
// Usage: bench/guess_corpus [CACHE]  (default ${XDG_CACHE_HOME:-~/.cache}/kavrin/guess-corpus)
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench_support.h"
#include "export/export_source.h"
#include "guess/sheet_grid_guess.h"

namespace {

std::string defaultCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.cache";
  return base + "/kavrin/guess-corpus";
}

std::string describe(const GridGeometry& g) {
  std::ostringstream out;
  out << g.cols << "x" << g.rows << " cell " << g.cellWidth << "x" << g.cellHeight << " offset " << g.offsetX << ","
      << g.offsetY << " gap " << g.gapX << "," << g.gapY;
  return out.str();
}

struct Tally {
  int sheets = 0;
  int right = 0;
  int offered = 0;  // the declared grid among the candidates
};

}  // namespace

int main(int argc, char** argv) {
  const std::string cache = argc > 1 ? argv[1] : defaultCache();
  std::ifstream truth(cache + "/truth.tsv");
  if (!truth) {
    std::fprintf(stderr, "guess_corpus: no %s/truth.tsv: run bench/fetch_guess_corpus.py first\n", cache.c_str());
    return 1;
  }
  std::map<std::string, Tally> byKind;
  Tally all;
  std::vector<double> times;
  std::string line;
  while (std::getline(truth, line)) {
    std::istringstream fields(line);
    std::string path, kind;
    GridGeometry declared;
    std::getline(fields, path, '\t');
    fields >> kind >> declared.cols >> declared.rows >> declared.cellWidth >> declared.cellHeight >>
        declared.offsetX >> declared.offsetY >> declared.gapX >> declared.gapY;
    if (!fields) continue;
    ExportSheet sheet;
    if (const Status loaded = loadExportSheet(cache + "/unpacked/" + path, std::nullopt, sheet); !loaded.ok()) {
      std::fprintf(stderr, "unreadable %s: %s\n", path.c_str(), loaded.reason().c_str());
      continue;
    }
    const double start = nowMs();
    const GridGuess guess = guessSheetGrid(sheet.pixels(), std::nullopt);
    times.push_back(nowMs() - start);
    const std::string problem = gridGuessProblemText(guess, sheet.pixels());
    releaseExportSheet(sheet);
    const bool right = guess.found() && guess.geometry == declared;
    bool offered = false;
    for (int i = 0; i < guess.candidateCount(); ++i) offered = offered || guess.candidate(i) == declared;
    for (Tally* tally : {&byKind[kind], &all}) {
      ++tally->sheets;
      tally->right += right;
      tally->offered += offered;
    }
    if (!right) {
      std::fprintf(stderr, "miss%s %s %s: declared %s, guessed %s\n", offered ? " (offered)" : "", kind.c_str(),
                   path.c_str(),
                   describe(declared).c_str(),
                   guess.found() ? describe(guess.geometry).c_str() : problem.c_str());
    }
  }
  if (all.sheets == 0) {
    std::fprintf(stderr, "guess_corpus: no sheets in %s/truth.tsv\n", cache.c_str());
    return 1;
  }
  printFigure("guess_corpus.sheets", all.sheets, "sheets");
  printFigure("guess_corpus.right", 100.0 * all.right / all.sheets, "%");
  printFigure("guess_corpus.among_candidates", 100.0 * all.offered / all.sheets, "%");
  for (const auto& [kind, tally] : byKind) {
    printFigure(("guess_corpus." + kind + ".sheets").c_str(), tally.sheets, "sheets");
    printFigure(("guess_corpus." + kind + ".right").c_str(), 100.0 * tally.right / tally.sheets, "%");
  }
  printFigure("guess_corpus.guess.median", percentile(times, 0.5), "ms");
  printFigure("guess_corpus.guess.max", percentile(times, 1.0), "ms");
  return 0;
}
