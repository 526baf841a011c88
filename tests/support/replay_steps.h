// Replay script steps shared by the scenario tests: clicks, typed numbers and
// the way from a drop to the order and playback screens.
#pragma once

#include <string>
#include <vector>

// Where ConfirmScreen fits a sheet of this size (right and bottom exclusive).
struct View {
  int left, top, right, bottom;
};
View viewFor(int width, int height);

std::string click(int x, int y, const char* button = "left");
// The digits of n tapped on the main row.
std::string typeNumber(int n);
// On SplitScreen for a sheet of width × height: both counts typed into the
// fields, a click beside them, "次へ".
std::string splitAndGoOn(int width, int height, int cols, int rows);
// From a drop on DropScreen to OrderScreen: "はい", both counts typed into the
// split fields, a click beside them, "次へ".
std::string toOrderScreen(const std::string& file, int width, int height, int cols, int rows);
// On to PlaybackScreen with its entry pass done: the cells (1-based, row by
// row) clicked in order on OrderScreen, "スタート", two frames.
std::string toPlayback(const std::string& file, int width, int height, int cols, int rows,
                       const std::vector<int>& order);
// On PlaybackScreen: the save button, then on CommentScreen the comment typed
// (nothing typed when empty, leaving "No Comment") and Enter; back on
// PlaybackScreen with its entry pass done.
std::string saveSetup(const std::string& commentUtf8);
// PlaybackScreen's "初めからやり直す": back on DropScreen, ready for a drop.
std::string startOver();
// The order line of a saved list file: the cells in order, 0 in the rest of
// its 110 slots.
std::string sequenceLine(const std::vector<int>& order);
