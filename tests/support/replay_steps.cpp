/*
 * Builds replay scripts as text, one command per line, and works out click positions from the
 * sheet's size and grid. The longer steps contain the shorter ones: toPlayback() begins with
 * toOrderScreen(), which ends with splitAndGoOn().
 */
#include "support/replay_steps.h"

View viewFor(int w, int h) {
  // Adding the full size to the left edge keeps odd sizes exact: a width of 101 runs from 270 to
  // 371.
  if (w <= 320 && h <= 240) return {320 - w / 2, 240 - h / 2, 320 - w / 2 + w, 240 - h / 2 + h};
  const double a = 320.0 / w, b = 240.0 / h;
  // The smaller factor makes both sides fit: 640x240 gives 0.5 and 1, so 0.5 applies and the view
  // is (160, 180) to (480, 300).
  const double s = b < a ? b : a;
  return {static_cast<int>(320.0 - w * s / 2.0), static_cast<int>(240.0 - h * s / 2.0),
          static_cast<int>(w * s / 2.0 + 320.0), static_cast<int>(h * s / 2.0 + 240.0)};
}

std::string click(int x, int y, const char* button) {
  return "click " + std::to_string(x) + " " + std::to_string(y) + " " + button + "\n";
}

std::string typeNumber(int n) {
  std::string keys;
  for (char d : std::to_string(n)) keys += std::string("tap ") + d + "\n";
  return keys;
}

std::string splitAndGoOn(int w, int h, int cols, int rows) {
  const View v = viewFor(w, h);
  const int x0 = v.left / 2 - 107 / 2;  // "12345×12345" centred over [0, viewLeft)
  return click(x0 + 20, 310) + typeNumber(cols) + click(x0 + 90, 310) + typeNumber(rows) + click(600, 470) +
         click(320, 385);
}

std::string toOrderScreen(const std::string& file, int w, int h, int cols, int rows) {
  return "drop " + file + "\nframe 2\n" + click(260, 385) + "frame\n" + splitAndGoOn(w, h, cols, rows);
}

std::string toPlayback(const std::string& file, int w, int h, int cols, int rows, const std::vector<int>& order) {
  const View v = viewFor(w, h);
  std::string script = toOrderScreen(file, w, h, cols, rows);
  const int pw = (v.right - v.left) / cols, ph = (v.bottom - v.top) / rows;
  for (int n : order) {
    // Clicks the middle of the cell. With 4 columns, n = 6 gives column 1 and row 1, both counted
    // from 0.
    script += click(v.left - 160 + (n - 1) % cols * pw + pw / 2, v.top + (n - 1) / cols * ph + ph / 2);
  }
  return script + click(80, 395) + "frame 2\n";  // "スタート" centred over [0, 160)
}

std::string saveSetup(const std::string& commentUtf8) {
  const std::string typing = commentUtf8.empty() ? "" : "text " + commentUtf8 + "\nframe\n";
  return click(160, 405) + "frame\n" + typing + "tap enter\nframe\n";
}

std::string startOver() { return click(60, 54) + "frame 2\n"; }

std::string sequenceLine(const std::vector<int>& order) {
  std::string line;
  for (int slot = 0; slot < 110; ++slot) {
    if (slot) line += ' ';
    line += std::to_string(slot < static_cast<int>(order.size()) ? order[slot] : 0);
  }
  return line;
}
