// `kavrin --guess SHEET [--candidates]`: the grid read from the sheet's own pixels.
#pragma once

// Prints the guess as one JSON line (cols, rows, cellWidth, cellHeight,
// offsetX, offsetY, gapX, gapY) on standard output; with candidates, every
// grid offered, best first, a line each. Exit codes: 0 printed,
// 1 the sheet does not load or shows no clear grid (one line on standard
// error says which).
int runGuess(const char* sheet, bool candidates);
