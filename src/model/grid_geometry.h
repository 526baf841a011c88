// Where the cells of a sheet lie: cell (c, r) is the rectangle at
// (offsetX + c * (cellWidth + gapX), offsetY + r * (cellHeight + gapY)) of
// cellWidth x cellHeight pixels, for c below cols and r below rows. With no
// offset and no gap the cells are the sheet's width and height divided by the
// counts, truncating: the remainder on the right and at the bottom is no cell's.
#pragma once

// Split counts across and down run from 1 to this: three digits.
constexpr int kMaxSplit = 999;

struct GridCounts {
  int cols = 1;
  int rows = 1;

  bool operator==(const GridCounts&) const = default;
};

// Where the cells lie beyond their counts: their size, the first cell's
// offset from the sheet's corner, and the gap between neighbours.
struct CellLayout {
  int cellWidth = 0;
  int cellHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
  int gapX = 0;
  int gapY = 0;

  bool operator==(const CellLayout&) const = default;
};

// The counts and the layout, written in that order: {cols, rows, cellWidth,
// cellHeight, offsetX, offsetY, gapX, gapY}.
struct GridGeometry : GridCounts, CellLayout {
  bool operator==(const GridGeometry&) const = default;
};

// At most this many grids are offered for one sheet, best first.
constexpr int kMaxGridCandidates = 3;
