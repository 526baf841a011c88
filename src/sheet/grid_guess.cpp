#include "sheet/grid_guess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The smallest cell any geometry allows.
constexpr int kMinCell = 2;
// Frames told by their period alone are at least this wide: finer repetition
// is texture (dithering, stripes), not frames.
constexpr int kMinPeriodicCell = 8;
// A cut between two cells may cross drawn pixels in at most this share of the
// line (1 in 256): a stray pixel of a weapon or a spark, not a frame cut in two.
constexpr int kCrossingShare = 256;
// A period repeats when the picture shifted by it differs from itself by at
// most this share of what a shift by any amount does on average.
constexpr double kRepeatShare = 0.5;
// Of the periods that repeat, the smallest is taken while it repeats nearly as
// well as the best one: within this share of the way from the best to average.
constexpr double kNearBestShare = 0.25;

// Which pixels are background: fully transparent ones, and those whose bits
// under mask equal value (the picked colour, or the corners' colour).
struct Background {
  std::uint32_t mask = 0;
  std::uint32_t value = 1;  // never equal under mask 0: transparency alone
  bool of(std::uint32_t pixel) const { return (pixel >> 24) == 0 || (pixel & mask) == value; }
};

Background backgroundOf(const GuessPixels& image, std::optional<std::uint32_t> transparent) {
  if (transparent) return {0x00FFFFFFu, *transparent & 0x00FFFFFFu};
  const std::uint32_t* last = image.pixels + static_cast<size_t>(image.height - 1) * image.stride;
  const std::uint32_t corners[4] = {image.pixels[0], image.pixels[image.width - 1], last[0],
                                    last[image.width - 1]};
  // An opaque sheet lies on a flat colour when at least two corners share it.
  for (int i = 0; i < 4; ++i) {
    if ((corners[i] >> 24) == 0) continue;
    const int same = static_cast<int>(std::count(corners, corners + 4, corners[i]));
    if (same >= 2) return {0xFFFFFFFFu, corners[i]};
  }
  return {};
}

// What one pass over the pixels leaves for one axis, line by line: the
// columns for the axis across, the rows for the axis down.
struct AxisProfile {
  int length = 0;  // lines
  int across = 0;  // pixels in a line
  std::vector<std::uint32_t> drawn;   // pixels of the line that are not background
  std::vector<std::uint32_t> light;   // their red + green + blue
  std::vector<std::uint32_t> joined;  // [i]: drawn pixels of line i whose neighbour in line i - 1 is drawn too

  AxisProfile(int lines, int pixelsPerLine)
      : length(lines), across(pixelsPerLine), drawn(lines), light(lines), joined(lines) {}
};

void readProfiles(const GuessPixels& image, const Background& background, AxisProfile& columns, AxisProfile& rows) {
  std::vector<std::uint8_t> above(image.width, 0);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
    std::uint32_t rowDrawn = 0, rowLight = 0, rowJoined = 0;
    std::uint8_t left = 0;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint8_t drawn = background.of(pixel) ? 0 : 1;
      const std::uint32_t light = drawn ? ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) : 0;
      columns.drawn[x] += drawn;
      columns.light[x] += light;
      columns.joined[x] += drawn & left;
      rowDrawn += drawn;
      rowLight += light;
      rowJoined += drawn & above[x];
      above[x] = drawn;
      left = drawn;
    }
    rows.drawn[y] = rowDrawn;
    rows.light[y] = rowLight;
    rows.joined[y] = rowJoined;
  }
}

// How usual a layout is, most usual first: cells edge to edge filling the
// length; a gap as wide as the background between cells and the margin
// before the first cell equal to what is left after the last; the same gap
// leaving lines over at the end; edge to edge with lines over; edge to edge
// inside an equal margin.
enum Layout { kEdgeToEdge, kGapsInEqualMargins, kGapsWithLinesOver, kEdgeToEdgeWithLinesOver, kEdgeToEdgeInMargins };

// Where cells lie along one axis.
struct AxisCells {
  int offset = 0;
  int cell = 0;
  int gap = 0;
  int count = 1;
  Layout layout = kEdgeToEdge;
};

// Reads one axis: which cuttings into equal cells its profile bears out.
class AxisReader {
 public:
  explicit AxisReader(const AxisProfile& profile) : p_(profile), drawnBefore_(profile.length + 1, 0) {
    for (int i = 0; i < p_.length; ++i) drawnBefore_[i + 1] = drawnBefore_[i] + p_.drawn[i];
    measureRepetition();
  }

  AxisCells read() const {
    const int byGutters = bestPitch(gutterCuttings_, true);
    const int byPeriod = bestPitch(periodCuttings_, false);
    // Frames that touch may still leave a clean cut now and then, at a multiple
    // of their width: the period that divides it is the cell.
    if (byGutters > 0 && !(byPeriod > 0 && byPeriod < byGutters && byGutters % byPeriod == 0)) {
      return gutterCuttings_[byGutters];
    }
    if (byPeriod > 0) return periodCuttings_[byPeriod];
    return {0, p_.length, 0, 1};
  }

  bool linesEmpty(int from, int to) const { return drawnBefore_[to] == drawnBefore_[from]; }

 private:
  const AxisProfile& p_;
  std::vector<long long> drawnBefore_;
  std::vector<double> difference_;  // [pitch]: how far the profile differs from itself shifted by pitch
  double averageDifference_ = 0;
  // [pitch]: the cutting found at that pitch (count 0: none).
  std::vector<AxisCells> gutterCuttings_;
  std::vector<AxisCells> periodCuttings_;

  // The profile against itself shifted by every pitch, then the cuttings.
  void measureRepetition() {
    const int n = p_.length;
    difference_.assign(n + 1, 0);
    gutterCuttings_.assign(n + 1, AxisCells{0, 0, 0, 0});
    periodCuttings_.assign(n + 1, AxisCells{0, 0, 0, 0});
    long long totalDrawn = 0, totalLight = 0;
    for (int i = 0; i < n; ++i) {
      totalDrawn += p_.drawn[i];
      totalLight += p_.light[i];
    }
    if (totalDrawn == 0) return;
    int measured = 0;
    for (int pitch = 1; pitch < n; ++pitch) {
      long long drawnApart = 0, lightApart = 0;
      for (int i = 0; i + pitch < n; ++i) {
        drawnApart += std::llabs(static_cast<long long>(p_.drawn[i]) - p_.drawn[i + pitch]);
        lightApart += std::llabs(static_cast<long long>(p_.light[i]) - p_.light[i + pitch]);
      }
      const double scale = static_cast<double>(n) / (n - pitch);
      difference_[pitch] = scale * (static_cast<double>(drawnApart) / totalDrawn +
                                    (totalLight ? static_cast<double>(lightApart) / totalLight : 0));
      if (pitch >= kMinPeriodicCell && 2 * pitch <= n) {
        averageDifference_ += difference_[pitch];
        ++measured;
      }
    }
    if (measured) averageDifference_ /= measured;
    std::vector<std::uint8_t> emptyAt;
    for (int pitch = kMinCell; pitch + kMinCell <= n; ++pitch) {
      gutterCuttings_[pitch] = cuttingByGutters(pitch, emptyAt);
      if (repeatsBestNearby(pitch)) periodCuttings_[pitch] = cuttingByPeriod(pitch);
    }
  }

  // A pitch one line longer or shorter repeats no better: a cutting that
  // drifts against the true one may still miss every drawing on a small sheet.
  bool repeatsBestNearby(int pitch) const {
    const double here = difference_[pitch];
    return !(pitch > 1 && difference_[pitch - 1] < here) && !(pitch + 1 < p_.length && difference_[pitch + 1] < here);
  }

  // Of the cuttings that repeat nearly as well as the best-repeating one (or
  // all, for periods that all repeat markedly), the one with the most cells
  // (a coarser one takes several cells for one), in the most usual layout, at
  // the smallest pitch; 0 when there is none.
  int bestPitch(const std::vector<AxisCells>& cuttings, bool onlyNearBest) const {
    double best = -1;
    for (size_t pitch = 0; pitch < cuttings.size(); ++pitch) {
      if (cuttings[pitch].count >= 2 && (best < 0 || difference_[pitch] < best)) best = difference_[pitch];
    }
    if (best < 0) return 0;
    const double enough =
        onlyNearBest ? best + kNearBestShare * std::max(0.0, averageDifference_ - best) : averageDifference_;
    int chosen = 0;
    for (size_t pitch = 0; pitch < cuttings.size(); ++pitch) {
      const AxisCells& cells = cuttings[pitch];
      if (cells.count < 2 || difference_[pitch] > enough) continue;
      const AxisCells& sofar = cuttings[chosen];
      if (!chosen || cells.count > sofar.count || (cells.count == sofar.count && cells.layout < sofar.layout)) {
        chosen = static_cast<int>(pitch);
      }
    }
    return chosen;
  }

  // Frames that touch: a pitch at which the picture repeats markedly better
  // than on average, cut from the first line.
  AxisCells cuttingByPeriod(int pitch) const {
    if (pitch < kMinPeriodicCell || difference_[pitch] > kRepeatShare * averageDifference_) return {0, 0, 0, 0};
    AxisCells cells{0, pitch, 0, p_.length / pitch};
    return cellsHoldTheDrawing(cells) ? cells : AxisCells{0, 0, 0, 0};
  }

  // Background between cells: a cutting at this pitch whose gaps and margin
  // are empty lines and whose cuts cross nothing drawn, in the most usual
  // layout that fits.
  AxisCells cuttingByGutters(int pitch, std::vector<std::uint8_t>& emptyAt) const {
    const int n = p_.length;
    // emptyAt[r]: every line at r, r + pitch, r + 2 pitch ... is empty.
    emptyAt.assign(pitch, 1);
    for (int start = 0; start < n; start += pitch) {
      const int lines = std::min(pitch, n - start);
      for (int r = 0; r < lines; ++r) emptyAt[r] &= p_.drawn[start + r] == 0 ? 1 : 0;
    }
    // emptyBefore[r]: how many of emptyAt[0 .. r) are set.
    std::vector<int> emptyBefore(pitch + 1, 0);
    for (int r = 0; r < pitch; ++r) emptyBefore[r + 1] = emptyBefore[r] + emptyAt[r];
    const int widestGap = std::min(emptyBefore[pitch], pitch - kMinCell);
    // The residues [offset - gap, offset) of the pitch are gap lines in every period.
    auto gapsEmpty = [&](int offset, int gap) {
      if (gap == 0) return true;
      const int from = ((offset - gap) % pitch + pitch) % pitch;
      if (from + gap <= pitch) return emptyBefore[from + gap] - emptyBefore[from] == gap;
      return emptyBefore[pitch] - emptyBefore[from] + emptyBefore[from + gap - pitch] == gap;
    };
    auto tryCells = [&](int offset, int gap, int count, Layout layout) {
      AxisCells cells{offset, pitch - gap, gap, count, layout};
      const bool fits = count >= 2 && offset >= 0 && offset + count * pitch - gap <= n;
      return fits && gapsEmpty(offset, gap) && linesEmpty(0, offset) && cutsCrossNothing(cells) &&
                     cellsHoldTheDrawing(cells)
                 ? cells
                 : AxisCells{0, 0, 0, 0};
    };
    // offset + count * pitch - gap + offset == n, for some count
    auto equalMargins = [&](int gap, Layout layout) {
      const int span = n + gap;
      for (int count = span / pitch; count >= span / pitch - 1; --count) {
        const int margins = span - count * pitch;
        if (margins < 0 || margins % 2 != 0 || margins / 2 >= pitch) continue;
        if (AxisCells cells = tryCells(margins / 2, gap, count, layout); cells.count) return cells;
      }
      return AxisCells{0, 0, 0, 0};
    };
    if (n % pitch == 0) {
      if (AxisCells cells = tryCells(0, 0, n / pitch, kEdgeToEdge); cells.count) return cells;
    }
    for (int gap = widestGap; gap >= 1; --gap) {
      if (AxisCells cells = equalMargins(gap, kGapsInEqualMargins); cells.count) return cells;
    }
    for (int gap = widestGap; gap >= 1; --gap) {
      for (int offset : {0, gap}) {
        const int count = (n - offset + gap) / pitch;
        if (AxisCells cells = tryCells(offset, gap, count, kGapsWithLinesOver); cells.count) return cells;
      }
    }
    if (AxisCells cells = tryCells(0, 0, n / pitch, kEdgeToEdgeWithLinesOver); cells.count) return cells;
    return equalMargins(0, kEdgeToEdgeInMargins);
  }

  bool cutsCrossNothing(const AxisCells& cells) const {
    if (cells.gap > 0) return true;
    for (int k = 1; k < cells.count; ++k) {
      const int cut = cells.offset + k * cells.cell;
      if (static_cast<long long>(p_.joined[cut]) * kCrossingShare > p_.across) return false;
    }
    return true;
  }

  // At least two cells hold drawn pixels, and no empty cell comes before a
  // drawn one: a blank or half-used last row is the sheet's, an empty cell
  // between drawings means the pitch is a fraction of the true one.
  bool cellsHoldTheDrawing(const AxisCells& cells) const {
    int drawnCells = 0;
    bool emptySeen = false;
    const int pitch = cells.cell + cells.gap;
    for (int k = 0; k < cells.count; ++k) {
      const int from = cells.offset + k * pitch;
      if (linesEmpty(from, from + cells.cell)) {
        emptySeen = true;
      } else {
        if (emptySeen) return false;
        ++drawnCells;
      }
    }
    return drawnCells >= 2;
  }
};

// A single cell along an axis: the whole length, or inside the same margin
// as the other axis has when that margin is empty here too.
AxisCells wholeLength(const AxisReader& reader, int length, int otherMargin) {
  const int margin = otherMargin;
  if (margin > 0 && 2 * margin + kMinCell <= length && reader.linesEmpty(0, margin) &&
      reader.linesEmpty(length - margin, length)) {
    return {margin, length - 2 * margin, 0, 1};
  }
  return {0, length, 0, 1};
}

}  // namespace

GridGuess guessGrid(const GuessPixels& image, std::optional<std::uint32_t> transparent) {
  GridGuess guess;
  if (!image.pixels || image.width < 1 || image.height < 1) {
    guess.problem = GridGuessProblem::NothingDrawn;
    return guess;
  }
  AxisProfile columns(image.width, image.height);
  AxisProfile rows(image.height, image.width);
  readProfiles(image, backgroundOf(image, transparent), columns, rows);
  if (std::all_of(rows.drawn.begin(), rows.drawn.end(), [](std::uint32_t d) { return d == 0; })) {
    guess.problem = GridGuessProblem::NothingDrawn;
    return guess;
  }
  const AxisReader across(columns);
  const AxisReader down(rows);
  AxisCells x = across.read();
  AxisCells y = down.read();
  if (x.count == 1 && y.count == 1) {
    guess.problem = GridGuessProblem::NoRepeatingCells;
    return guess;
  }
  if (x.count == 1) x = wholeLength(across, image.width, y.offset);
  if (y.count == 1) y = wholeLength(down, image.height, x.offset);
  guess.geometry = GridGeometry{x.count, y.count, x.cell, y.cell, x.offset, y.offset, x.gap, y.gap};
  return guess;
}
