#include "guess/grid_guess.h"

#include <algorithm>
#include <bit>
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
// ... or, on a small sheet, at most this many pixels: a stray pixel or two.
constexpr std::uint32_t kCrossingPixels = 2;
// A period repeats when the picture shifted by it differs from itself by at
// most this share of what a shift by half of it does.
constexpr double kHalfShiftShare = 0.6;
// ... and by at most this much more than with the best pitch near it: frames
// of different sizes repeat about as well a line or two either way.
constexpr double kNearbyShare = 1.1;
// Drawings that move by at least this many lines per cell drift: the pitch is off.
constexpr double kDriftTolerance = 0.5;
// A period beside gutters on the other axis repeats markedly: the picture
// shifted by it differs from itself by at most this share of what a shift by
// any amount does.
constexpr double kStrongRepeatShare = 0.5;
// Gutters are read at the pitches that repeat within this share of the way
// from the best-repeating one to what a shift by any amount does.
constexpr double kNearBestShare = 0.5;

// Cells go in pairs, two halves of one frame, when the halves differ by at
// most this share of what neighbouring frames do.
constexpr double kPairsAlikeShare = 0.05;

// Beside frames along the other axis, a period repeats when the picture
// shifted by it differs from itself by at most this share of what a shift
// by half of it does.
constexpr double kBesideFramesHalfShiftShare = 0.75;

// Grid lines between cells are at most this many pixels thick.
constexpr int kGridLineWidest = 4;

// A strip where nothing repeats is read as square frames from this many on.
constexpr int kStripFrames = 3;

// Which pixels are background: fully transparent ones, and those whose bits
// under mask equal value (the picked colour, or the corners' colour).
struct Background {
  std::uint32_t mask = 0;
  std::uint32_t value = 1;  // never equal under mask 0: transparency alone
};

Background backgroundOf(const KitPixelView& image, std::optional<std::uint32_t> transparent) {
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

// Whether pixel is background.
bool isBackground(std::uint32_t pixel, const Background& background) {
  return (pixel >> 24) == 0 || (pixel & background.mask) == background.value;
}

// The colour of grid lines drawn between cells: an opaque colour, not the
// background, that fills at least two runs of at most kGridLineWidest lines
// (the lines on either side of a run are not wholly that colour) across or
// down. Looking
// stops at a row's first pixel of another colour, and for the columns at
// the first row where none is still of one colour, so a sheet without such
// lines costs little.
std::optional<std::uint32_t> gridLineColour(const KitPixelView& image, const Background& background) {
  const auto row = [&](int y) { return image.pixels + static_cast<size_t>(y) * image.stride; };
  const auto lineColour = [&](std::uint32_t first) {
    return (first >> 24) == 0xFF && !isBackground(first, background) ? std::optional<std::uint32_t>(first)
                                                                      : std::nullopt;
  };
  // [i]: the colour that wholly fills line i, when it could be a grid line's.
  std::vector<std::optional<std::uint32_t>> rows(image.height), columns(image.width);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* pixels = row(y);
    rows[y] = lineColour(pixels[0]);
    if (rows[y] && !std::all_of(pixels, pixels + image.width, [&](std::uint32_t p) { return p == pixels[0]; })) {
      rows[y].reset();
    }
  }
  // The columns still wholly of their first pixel's colour, row by row.
  std::vector<int> uniformColumns;
  for (int x = 0; x < image.width; ++x) {
    if ((columns[x] = lineColour(row(0)[x]))) uniformColumns.push_back(x);
  }
  for (int y = 1; y < image.height && !uniformColumns.empty(); ++y) {
    const std::uint32_t* pixels = row(y);
    const auto broken = std::remove_if(uniformColumns.begin(), uniformColumns.end(),
                                       [&](int x) { return pixels[x] != *columns[x]; });
    for (auto it = broken; it != uniformColumns.end(); ++it) columns[*it].reset();
    uniformColumns.erase(broken, uniformColumns.end());
  }
  const auto thinLineColour = [](const std::vector<std::optional<std::uint32_t>>& uniform) {
    const int lines = static_cast<int>(uniform.size());
    std::optional<std::uint32_t> colour;
    int thin = 0;
    for (int i = 0; i < lines;) {
      int end = i + 1;
      while (uniform[i] && end < lines && uniform[end] == uniform[i]) ++end;
      if (uniform[i] && end - i <= kGridLineWidest) {
        if (colour && *colour != *uniform[i]) return std::optional<std::uint32_t>();  // several colours: a picture's
        colour = uniform[i];
        ++thin;
      }
      i = end;
    }
    return thin >= 2 ? colour : std::nullopt;
  };
  if (const std::optional<std::uint32_t> colour = thinLineColour(rows)) return colour;
  return thinLineColour(columns);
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

// One row at a time in two plain passes the compiler runs several pixels at
// once: which pixels are drawn and their light, then the sums.
void readProfiles(const KitPixelView& image, const Background& background, AxisProfile& columns, AxisProfile& rows) {
  const int width = image.width;
  // drawn[0] and above[0] stand left of the first pixel and stay 0.
  std::vector<std::uint32_t> drawnRow(width + 1, 0), above(width + 1, 0), lightRow(width, 0);
  std::uint32_t* drawn = drawnRow.data() + 1;
  std::uint32_t* before = above.data() + 1;
  std::uint32_t* __restrict light = lightRow.data();
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t isDrawn = ((pixel >> 24) != 0) & ((pixel & background.mask) != background.value);
      drawn[x] = isDrawn;
      light[x] = isDrawn * (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
    }
    std::uint32_t* __restrict columnDrawn = columns.drawn.data();
    std::uint32_t* __restrict columnLight = columns.light.data();
    std::uint32_t* __restrict columnJoined = columns.joined.data();
    for (int x = 0; x < width; ++x) {
      columnDrawn[x] += drawn[x];
      columnLight[x] += light[x];
      columnJoined[x] += drawn[x] & drawn[x - 1];
    }
    std::uint32_t rowDrawn = 0, rowLight = 0, rowJoined = 0;
    for (int x = 0; x < width; ++x) {
      rowDrawn += drawn[x];
      rowLight += light[x];
      rowJoined += drawn[x] & before[x];
    }
    rows.drawn[y] = rowDrawn;
    rows.light[y] = rowLight;
    rows.joined[y] = rowJoined;
    std::swap(drawn, before);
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
  // Read from the period alone: how far the picture shifted by a cell differs
  // from itself, as a share of what a shift by any amount does (else 0).
  double periodDifference = 0;
};

// Whether the cells fill the length exactly, edge to edge or inside equal
// margins: how sheets are laid out, so a cutting that leaves lines over at
// the end is the second choice.
bool fillsLength(const AxisCells& cells) {
  return cells.layout == kEdgeToEdge || cells.layout == kGapsInEqualMargins || cells.layout == kEdgeToEdgeInMargins;
}

bool sameCells(const AxisCells& a, const AxisCells& b) {
  return a.offset == b.offset && a.cell == b.cell && a.gap == b.gap && a.count == b.count;
}

// One axis read: the cutting that fits best, and up to two others that fit
// nearly as well, next best first.
struct AxisReading {
  AxisCells best;
  AxisCells others[kMaxGridCandidates - 1];
  int otherCount = 0;

  void offer(const AxisCells& cells) {
    if (cells.count < 2 || otherCount == kMaxGridCandidates - 1 || sameCells(cells, best)) return;
    for (int i = 0; i < otherCount; ++i) {
      if (sameCells(cells, others[i])) return;
    }
    others[otherCount++] = cells;
  }
  // The best replaced by another reading, which goes first among the others.
  void replaceBest(const AxisCells& cells) {
    const AxisCells replaced = best;
    best = cells;
    AxisCells kept[kMaxGridCandidates - 1];
    const int keptCount = otherCount;
    std::copy(others, others + otherCount, kept);
    otherCount = 0;
    offer(replaced);
    for (int i = 0; i < keptCount; ++i) offer(kept[i]);
  }
};

// Reads one axis: which cuttings into equal cells its profile bears out.
class AxisReader {
 public:
  explicit AxisReader(const AxisProfile& profile)
      : p_(profile),
        drawnBefore_(profile.length + 1, 0),
        joinsBefore_(profile.length + 1, 0),
        emptyLines_((2 * profile.length + 128) / 64 + 2, ~std::uint64_t{0}),
        difference_(profile.length + 1, -1) {
    const int n = p_.length;
    for (int i = 0; i < n; ++i) {
      drawnBefore_[i + 1] = drawnBefore_[i] + p_.drawn[i];
      joinsBefore_[i + 1] = joinsBefore_[i] + joinsThePrevious(i);
      totalLight_ += p_.light[i];
      if (p_.drawn[i]) emptyLines_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    }
    if (drawnBefore_[n] == 0) return;
    // The average over a spread of pitches: what a shift by any amount does.
    const int longest = n / 2;
    const int step = std::max(1, (longest - kMinPeriodicCell) / kAverageSamples);
    int measured = 0;
    for (int pitch = kMinPeriodicCell; pitch <= longest; pitch += step, ++measured) {
      averageDifference_ += difference(pitch);
    }
    if (measured) averageDifference_ /= measured;
  }

  // The best cutting, then others: as many cells edge to edge; frames twice
  // as long where the picture repeats markedly better at that length, or
  // half as long where it repeats nearly as well (a frame that holds one
  // picture twice).
  AxisReading read() const {
    AxisReading reading;
    reading.best = readBest();
    const AxisCells& best = reading.best;
    const int n = p_.length;
    // Whole frames before the repeats inside them.
    if (pairsUp(best)) {
      reading.replaceBest({best.offset, 2 * best.cell + best.gap, best.gap, best.count / 2, best.layout});
    }
    // As many cells edge to edge filling the length, where the best leaves a
    // margin, gaps or lines over.
    if (best.count >= 2 && best.layout != kEdgeToEdge && n % best.count == 0) {
      const AxisCells filling{0, n / best.count, 0, best.count, kEdgeToEdge};
      if (cellsWithDrawing(filling) >= 2) reading.offer(filling);
    }
    if (best.count >= 2 && best.gap == 0 && best.offset == 0) {
      const double here = difference(best.cell);
      if (best.count % 2 == 0 && best.count >= 4 && 2 * best.cell < n &&
          difference(2 * best.cell) <= kHalfShiftShare * here) {
        reading.offer({0, 2 * best.cell, 0, best.count / 2, best.layout});
      }
      const AxisCells half{0, best.cell / 2, 0, 2 * best.count, best.layout};
      if (best.cell % 2 == 0 && half.cell >= kMinCell && kHalfShiftShare * difference(half.cell) <= here &&
          cellsWithDrawing(half) >= 2) {
        reading.offer(half);
      }
    }
    return reading;
  }

  // Whether the cells go in alike pairs: each even cell is much more like
  // the next than each odd one is, as the two halves of a frame that holds
  // one picture twice are, while the frames change.
  bool pairsUp(const AxisCells& cells) const {
    if (cells.count < 4 || cells.count % 2 != 0) return false;
    const int pitch = cells.cell + cells.gap;
    double within = 0, between = 0;
    for (int k = 0; k + 1 < cells.count; ++k) {
      const int from = cells.offset + k * pitch;
      double apart = 0;
      for (int i = from; i < from + cells.cell; ++i) {
        apart += std::abs(static_cast<double>(p_.drawn[i]) - p_.drawn[i + pitch]) +
                 std::abs(static_cast<double>(p_.light[i]) - p_.light[i + pitch]) / 765;
      }
      (k % 2 == 0 ? within : between) += apart;
    }
    const int pairs = cells.count / 2, betweenPairs = cells.count / 2 - 1;
    return between > 0 && within / pairs < kPairsAlikeShare * (between / betweenPairs);
  }

  AxisCells readBest() const {
    const int n = p_.length;
    if (drawnBefore_[n] == 0) return {0, n, 0, 1};
    std::vector<AxisCells> gutters(n + 1, AxisCells{0, 0, 0, 0});
    std::vector<std::uint64_t> emptyAt;
    // Two cells with a gap no wider than a cell need two thirds of the length.
    for (int pitch = kMinCell; 3 * pitch <= 2 * n; ++pitch) gutters[pitch] = cuttingByGutters(pitch, emptyAt);
    const int byGutters = bestGutterPitch(gutters);
    // Where the gutters fit as sheets are usually laid out, only a period that
    // divides their pitch can tell more.
    const bool guttersFit = byGutters > 0 && gutters[byGutters].layout < kGapsWithLinesOver;
    std::vector<AxisCells> periods(n + 1, AxisCells{0, 0, 0, 0});
    for (int pitch = kMinPeriodicCell; 2 * pitch <= n; ++pitch) {
      if (!guttersFit || byGutters % pitch == 0) periods[pitch] = cuttingByPeriod(pitch);
    }
    const int byPeriod = bestPeriod(periods);
    if (byGutters == 0) return byPeriod ? periods[byPeriod] : AxisCells{0, n, 0, 1};
    if (byPeriod == 0) return gutters[byGutters];
    // Frames that touch may still leave a clean cut now and then, at a multiple
    // of their width or at no pitch in particular: a period that divides the
    // gutters' pitch is the cell, and so is one that cuts more cells, as
    // usually laid out, where the gutters only fit with lines over.
    const AxisCells& period = periods[byPeriod];
    const AxisCells& gutter = gutters[byGutters];
    const bool divides = byPeriod < byGutters && byGutters % byPeriod == 0;
    const bool fitsBetter = gutter.layout >= kEdgeToEdgeWithLinesOver && period.layout <= gutter.layout &&
                            (period.layout < gutter.layout || period.count > gutter.count);
    return divides || fitsBetter ? period : gutter;
  }



  // Frames that fill the length, read beside frames found along the other
  // axis: of the pitches that divide the length, the one whose shift
  // repeats the picture best against a shift by half of it, when markedly
  // better. Frames of a growing building or a swaying plant change more
  // than frames read alone may, and may be smaller.
  AxisCells framesBesideFrames() const {
    const int n = p_.length;
    AxisCells chosen{0, 0, 0, 0};
    double chosenShare = kBesideFramesHalfShiftShare;
    for (int count = 2; count * kMinCell <= n; ++count) {
      const int pitch = n / count;
      if (n % count != 0) continue;
      const double half = difference(pitch / 2);
      if (half <= 0) continue;
      const double share = difference(pitch) / half;
      const AxisCells cells{0, pitch, 0, count, kEdgeToEdge};
      if (share < chosenShare && cellsHoldTheDrawing(cells)) {
        chosen = cells;
        chosenShare = share;
      }
    }
    return chosen;
  }

  bool linesEmpty(int from, int to) const { return drawnBefore_[to] == drawnBefore_[from]; }

  // How many of the cells hold drawn pixels, wherever they lie.
  int cellsWithDrawing(const AxisCells& cells) const {
    int drawn = 0;
    for (int k = 0; k < cells.count; ++k) {
      const int from = cells.offset + k * (cells.cell + cells.gap);
      drawn += !linesEmpty(from, from + cells.cell);
    }
    return drawn;
  }

 private:
  // Pitches sampled for the average difference.
  static constexpr int kAverageSamples = 256;

  const AxisProfile& p_;
  std::vector<long long> drawnBefore_;
  // [i]: how many of lines 0 .. i - 1 join the line before them.
  std::vector<int> joinsBefore_;
  // Bit i: line i is empty; set past the last line, which constrains nothing.
  std::vector<std::uint64_t> emptyLines_;
  long long totalLight_ = 0;
  // [pitch]: how far the profile differs from itself shifted by pitch, once measured (else -1).
  mutable std::vector<double> difference_;
  double averageDifference_ = 0;

  // Bits from line `from` on, 64 of them.
  std::uint64_t emptyLinesFrom(int from) const {
    const int word = from / 64, shift = from % 64;
    const std::uint64_t low = emptyLines_[word] >> shift;
    return shift ? low | emptyLines_[word + 1] << (64 - shift) : low;
  }

  double difference(int pitch) const {
    double& known = difference_[pitch];
    if (known >= 0) return known;
    const int n = p_.length;
    long long drawnApart = 0, lightApart = 0;
    for (int i = 0; i + pitch < n; ++i) {
      drawnApart += std::llabs(static_cast<long long>(p_.drawn[i]) - p_.drawn[i + pitch]);
      lightApart += std::llabs(static_cast<long long>(p_.light[i]) - p_.light[i + pitch]);
    }
    const double scale = static_cast<double>(n) / (n - pitch);
    known = scale * (static_cast<double>(drawnApart) / drawnBefore_[n] +
                     (totalLight_ ? static_cast<double>(lightApart) / totalLight_ : 0));
    return known;
  }

  // How far the drawing drifts within its cells from one cell to the next, in
  // lines per cell: a pitch a line too short or long still misses every
  // drawing on a small sheet, but its cells' drawings creep towards one side.
  double drift(const AxisCells& cells) const {
    const int pitch = cells.cell + cells.gap;
    double sumK = 0, sumC = 0, sumKK = 0, sumKC = 0;
    int used = 0;
    for (int k = 0; k < cells.count; ++k) {
      const int from = cells.offset + k * pitch;
      double mass = 0, moment = 0;
      for (int i = from; i < from + cells.cell; ++i) {
        mass += p_.drawn[i];
        moment += static_cast<double>(p_.drawn[i]) * (i - from);
      }
      if (mass == 0) continue;
      const double centre = moment / mass;
      sumK += k;
      sumC += centre;
      sumKK += static_cast<double>(k) * k;
      sumKC += k * centre;
      ++used;
    }
    const double spread = used * sumKK - sumK * sumK;
    return spread > 0 ? std::abs((used * sumKC - sumK * sumC) / spread) : 0;
  }

  // Of the cuttings that repeat nearly as well as the best-repeating one, the
  // one with the most drawn cells (a coarser one takes several drawings for
  // one); then one whose drawings do not drift (a pitch a line off may still
  // miss every drawing, laid out as usual or not); then the most usual
  // layout; then the least drift. 0 when there is none.
  int bestGutterPitch(const std::vector<AxisCells>& cuttings) const {
    double best = -1;
    for (size_t pitch = 0; pitch < cuttings.size(); ++pitch) {
      if (cuttings[pitch].count >= 2 && (best < 0 || difference(pitch) < best)) best = difference(pitch);
    }
    if (best < 0) return 0;
    const double enough = best + kNearBestShare * std::max(0.0, averageDifference_ - best);
    int chosen = 0;
    int chosenDrawn = 0;
    double chosenDrift = 0;
    for (size_t pitch = 0; pitch < cuttings.size(); ++pitch) {
      const AxisCells& cells = cuttings[pitch];
      if (cells.count < 2 || difference(pitch) > enough) continue;
      const int drawn = drawnCells(cells);
      const double drifting = drift(cells);
      bool better = !chosen || drawn > chosenDrawn;
      if (chosen && drawn == chosenDrawn && fillsLength(cells) != fillsLength(cuttings[chosen])) {
        better = fillsLength(cells);
      } else if (chosen && drawn == chosenDrawn) {
        if (std::abs(drifting - chosenDrift) >= kDriftTolerance) {
          better = drifting < chosenDrift;
        } else {
          const Layout usual = cuttings[chosen].layout;
          better = cells.layout < usual || (cells.layout == usual && drifting < chosenDrift);
        }
      }
      if (better) {
        chosen = static_cast<int>(pitch);
        chosenDrawn = drawn;
        chosenDrift = drifting;
      }
    }
    return chosen;
  }

  // The smallest period that fills the length, else the smallest that leaves lines over.
  int bestPeriod(const std::vector<AxisCells>& periods) const {
    int chosen = 0;
    for (size_t pitch = 0; pitch < periods.size(); ++pitch) {
      const AxisCells& cells = periods[pitch];
      if (cells.count >= 2 && (!chosen || cells.layout < periods[chosen].layout)) chosen = static_cast<int>(pitch);
    }
    return chosen;
  }

  // Frames that touch, cut from the first line: the picture shifted by the
  // pitch differs from itself markedly less than shifted by half of it, and
  // no nearby pitch does much better. Of the nearby pitches that do about as
  // well, one that does not divide the length must drift least.
  AxisCells cuttingByPeriod(int pitch) const {
    const int n = p_.length;
    const double here = difference(pitch);
    if (here > kHalfShiftShare * difference(pitch / 2)) return {0, 0, 0, 0};
    const int from = std::max(1, pitch - pitch / 8 - 1), to = std::min(n / 2, pitch + pitch / 8 + 1);
    double nearby = here;
    for (int other = from; other <= to; ++other) nearby = std::min(nearby, difference(other));
    if (here > kNearbyShare * nearby) return {0, 0, 0, 0};
    const bool fills = n % pitch == 0;
    AxisCells cells{0, pitch, 0, n / pitch, fills ? kEdgeToEdge : kEdgeToEdgeWithLinesOver,
                    averageDifference_ > 0 ? here / averageDifference_ : 0};
    if (!fills) {
      const double drifting = drift(cells);
      for (int other = from; other <= to; ++other) {
        if (other != pitch && difference(other) <= kNearbyShare * nearby &&
            drift({0, other, 0, n / other}) < drifting) {
          return {0, 0, 0, 0};
        }
      }
    }
    return cellsHoldTheDrawing(cells) ? cells : AxisCells{0, 0, 0, 0};
  }

  // Background between cells: a cutting at this pitch whose gaps and margin
  // are empty lines and whose cuts cross nothing drawn, in the most usual
  // layout that fits.
  AxisCells cuttingByGutters(int pitch, std::vector<std::uint64_t>& emptyAt) const {
    const int n = p_.length;
    // Bit r of emptyAt: every line at r, r + pitch, r + 2 pitch ... is empty,
    // 64 residues a word; emptyBefore[r]: how many of residues 0 .. r - 1 are.
    const int words = (pitch + 63) / 64;
    emptyAt.assign(words, ~std::uint64_t{0});
    for (int start = 0; start < n; start += pitch) {
      for (int w = 0; w < words; ++w) emptyAt[w] &= emptyLinesFrom(start + 64 * w);
    }
    if (pitch % 64) emptyAt[words - 1] &= (std::uint64_t{1} << (pitch % 64)) - 1;
    int emptyResidues = 0;
    for (std::uint64_t word : emptyAt) emptyResidues += std::popcount(word);
    std::vector<int> emptyBefore(emptyResidues ? pitch + 1 : 0, 0);
    for (int r = 0; emptyResidues && r < pitch; ++r) {
      emptyBefore[r + 1] = emptyBefore[r] + static_cast<int>(emptyAt[r / 64] >> (r % 64) & 1);
    }
    const int widestGap = std::min(emptyResidues, pitch / 2);
    // The residues [offset - gap, offset) of the pitch are gap lines in every
    // period, and the residues on either side of them are not: a gap is all
    // the background between two cells, and cells reach its edges.
    auto residueEmpty = [&](int line) {
      const int r = (line % pitch + pitch) % pitch;
      return (emptyAt[r / 64] >> (r % 64) & 1) != 0;
    };
    auto gapsEmpty = [&](int offset, int gap) {
      if (gap == 0) return true;
      if (residueEmpty(offset) || residueEmpty(offset - gap - 1)) return false;
      const int from = ((offset - gap) % pitch + pitch) % pitch;
      if (from + gap <= pitch) return emptyBefore[from + gap] - emptyBefore[from] == gap;
      return emptyBefore[pitch] - emptyBefore[from] + emptyBefore[from + gap - pitch] == gap;
    };
    // The margin before the first cell and the lines left after the last
    // are empty: a cutting that leaves part of the drawing out (a building
    // that grows from its frames' bottom, cut into shorter cells under a
    // margin of sky) misses the frames.
    auto tryCells = [&](int offset, int gap, int count, Layout layout) {
      AxisCells cells{offset, pitch - gap, gap, count, layout};
      const bool fits = count >= 2 && offset >= 0 && offset + count * pitch - gap <= n;
      return fits && gapsEmpty(offset, gap) && linesEmpty(0, offset) && linesEmpty(offset + count * pitch - gap, n) &&
                     cutsCrossNothing(cells) &&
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
    // A margin narrower than the gap is the background around drawings that
    // do not reach their cells' sides, not a gap, unless they do reach them.
    for (int gap = widestGap; gap >= 1; --gap) {
      AxisCells cells = equalMargins(gap, kGapsInEqualMargins);
      if (cells.count && (cells.offset == 0 || cells.offset >= gap || drawingsReachTheSides(cells))) return cells;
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

  // Whether every cell's drawing reaches both its sides: its first and last
  // lines are drawn, as tiles fill their cells.
  bool drawingsReachTheSides(const AxisCells& cells) const {
    const int pitch = cells.cell + cells.gap;
    for (int k = 0; k < cells.count; ++k) {
      const int from = cells.offset + k * pitch;
      if (linesEmpty(from, from + 1) || linesEmpty(from + cells.cell - 1, from + cells.cell)) return false;
    }
    return true;
  }

  // Whether line i's drawing holds on to line i - 1's: more drawn pixels
  // meet across them than a stray pixel or two.
  bool joinsThePrevious(int i) const {
    return i > 0 && p_.joined[i] > kCrossingPixels &&
           static_cast<long long>(p_.joined[i]) * kCrossingShare > p_.across;
  }

  // Cuts between cells that touch cross nothing drawn. A cut between two
  // drawn lines counts only where the drawing holds together across some
  // line inside the cells: pixels drawn in alternate places (dithering) meet
  // across no line at all, so they cut cleanly at any pitch.
  bool cutsCrossNothing(const AxisCells& cells) const {
    if (cells.gap > 0) return true;
    bool drawnOnBothSides = false;
    for (int k = 1; k < cells.count; ++k) {
      const int cut = cells.offset + k * cells.cell;
      if (joinsThePrevious(cut)) return false;
      drawnOnBothSides = drawnOnBothSides || (p_.drawn[cut] && p_.drawn[cut - 1]);
    }
    return !drawnOnBothSides || joinsBefore_[cells.offset + cells.count * cells.cell] > joinsBefore_[cells.offset + 1];
  }

  // The cells with drawn pixels, when no empty cell comes before them; else 0.
  int drawnCells(const AxisCells& cells) const {
    int drawn = 0;
    bool emptySeen = false;
    const int pitch = cells.cell + cells.gap;
    for (int k = 0; k < cells.count; ++k) {
      const int from = cells.offset + k * pitch;
      if (linesEmpty(from, from + cells.cell)) {
        emptySeen = true;
      } else {
        if (emptySeen) return 0;
        ++drawn;
      }
    }
    return drawn;
  }

  // At least two cells hold drawn pixels, and no empty cell comes before a
  // drawn one: a blank or half-used last row is the sheet's, an empty cell
  // between drawings means the pitch is a fraction of the true one.
  bool cellsHoldTheDrawing(const AxisCells& cells) const { return drawnCells(cells) >= 2; }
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

// Square cells of the given side along an axis where nothing repeats: the
// frames of a strip, or tiles as wide as the other axis shows them, when the
// length is a whole multiple of the side and at least `drawn` of them hold
// a drawing. Else no cells (count 0).
AxisCells squareCells(const AxisReader& reader, int length, int side, int drawn) {
  if (side < kMinCell || length % side != 0 || length / side < 2) return {0, 0, 0, 0};
  const AxisCells cells{0, side, 0, length / side, kEdgeToEdge};
  return reader.cellsWithDrawing(cells) >= drawn ? cells : AxisCells{0, 0, 0, 0};
}

}  // namespace

GridGuess guessGrid(const KitPixelView& image, std::optional<std::uint32_t> transparent) {
  GridGuess guess;
  if (!image.pixels || image.width < 1 || image.height < 1) {
    guess.problem = GridGuessProblem::NothingDrawn;
    return guess;
  }
  AxisProfile columns(image.width, image.height);
  AxisProfile rows(image.height, image.width);
  Background background = backgroundOf(image, transparent);
  // Grid lines of one colour between the cells are background too.
  if (const std::optional<std::uint32_t> lines = gridLineColour(image, background)) background = {0xFFFFFFFFu, *lines};
  readProfiles(image, background, columns, rows);
  if (std::all_of(rows.drawn.begin(), rows.drawn.end(), [](std::uint32_t d) { return d == 0; })) {
    guess.problem = GridGuessProblem::NothingDrawn;
    return guess;
  }
  const AxisReader across(columns);
  const AxisReader down(rows);
  AxisReading x = across.read();
  AxisReading y = down.read();
  // Cells apart across are most often apart down too: a period down beside
  // gutters across (or the other way round) must repeat markedly, or fill the
  // length exactly with cells at least half as long as the gutters' cells,
  // or it is the texture of the drawings.
  auto weakBeside = [](const AxisCells& period, const AxisCells& gutters) {
    const bool framesLike = fillsLength(period) && 2 * period.cell >= gutters.cell;
    return period.periodDifference > kStrongRepeatShare && !framesLike && gutters.count > 1 &&
           gutters.periodDifference == 0;
  };
  if (weakBeside(y.best, x.best)) y.replaceBest({0, image.height, 0, 1});
  if (weakBeside(x.best, y.best)) x.replaceBest({0, image.width, 0, 1});
  // Cells found edge to edge along one axis, and along the other none, or
  // none that fill its length: square ones along the other when its length
  // is a multiple of their side.
  auto edgeToEdge = [](const AxisCells& cells) { return cells.count > 1 && cells.offset == 0 && cells.gap == 0; };
  auto unsure = [](const AxisCells& cells) {
    return cells.count == 1 || (cells.gap == 0 && !fillsLength(cells));
  };
  if (unsure(y.best) && edgeToEdge(x.best)) {
    if (AxisCells square = squareCells(down, image.height, x.best.cell, 2); square.count) {
      y.replaceBest(square);
    } else if (AxisCells frames = down.framesBesideFrames(); y.best.count == 1 && frames.count) {
      y.replaceBest(frames);
    }
  } else if (unsure(x.best) && edgeToEdge(y.best)) {
    if (AxisCells square = squareCells(across, image.width, y.best.cell, 2); square.count) {
      x.replaceBest(square);
    } else if (AxisCells frames = across.framesBesideFrames(); x.best.count == 1 && frames.count) {
      x.replaceBest(frames);
    }
  }
  // Nothing repeats: a strip at least three times as long as it is wide,
  // every frame drawn, is square frames that touch.
  if (x.best.count == 1 && y.best.count == 1) {
    if (AxisCells strip = squareCells(across, image.width, image.height, image.width / std::max(1, image.height));
        image.width >= kStripFrames * image.height && strip.count) {
      x.replaceBest(strip);
    } else if (AxisCells column = squareCells(down, image.height, image.width, image.height / std::max(1, image.width));
               image.height >= kStripFrames * image.width && column.count) {
      y.replaceBest(column);
    }
  }
  if (x.best.count == 1 && y.best.count == 1) {
    guess.problem = GridGuessProblem::NoRepeatingCells;
    return guess;
  }
  // The grid of a reading across and one down; a single cell along an axis
  // lies inside the other's margin where that is empty.
  auto grid = [&](AxisCells a, AxisCells b) {
    if (a.count == 1) a = wholeLength(across, image.width, b.offset);
    if (b.count == 1) b = wholeLength(down, image.height, a.offset);
    return GridGeometry{a.count, b.count, a.cell, b.cell, a.offset, b.offset, a.gap, b.gap};
  };
  guess.geometry = grid(x.best, y.best);
  // The others, one axis changed at a time, the axes taking turns.
  for (int i = 0; i < kMaxGridCandidates - 1; ++i) {
    for (const GridGeometry& other : {i < x.otherCount ? grid(x.others[i], y.best) : guess.geometry,
                                      i < y.otherCount ? grid(x.best, y.others[i]) : guess.geometry}) {
      const bool known = other == guess.geometry ||
                         std::find(guess.alternatives, guess.alternatives + guess.alternativeCount, other) !=
                             guess.alternatives + guess.alternativeCount;
      if (!known && guess.alternativeCount < kMaxGridCandidates - 1) guess.alternatives[guess.alternativeCount++] = other;
    }
  }
  return guess;
}
