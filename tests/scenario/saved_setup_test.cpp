// Saved setups through the screens: the save button with CommentScreen, the
// list file in the working folder, LoadScreen with its rows and confirmation
// page, and a loaded setup arriving on PlaybackScreen. Driven through
// `kavrin --replay`.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

const char* const kList = "Kavrin~animation_mode~.txt";
const char* const kSubList = "Kavrin~animation_mode~sub.txt";

// cp932 bytes of the texts the list file holds.
const std::string kA = "\x82\xa0";      // あ
const std::string kI = "\x82\xa2";      // い
const std::string kBlock = "\x81\xa1";  // ■
const std::string kWalkTest = "\x95\xe0" "\x82\xab" "\x83\x65" "\x83\x58" "\x83\x67";  // 歩きテスト

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// --- the way to PlaybackScreen -------------------------------------------

// A generated sheet of w × h (at most 320 × 240, so shown at its own size
// around the window centre), each cell of a 2 × 2 split in its own colour.
void writeSheet(const TempDir& dir, const std::string& name, int w, int h) {
  Pixels sheet = solidPixels(w, h, 0xFF2080C0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sheet.argb[y * w + x] = 0xFF000000 | ((x < w / 2 ? 0x2080C0 : 0xE04010) ^ (y < h / 2 ? 0 : 0x00FF00));
  writePng(dir.file(name), sheet);
}

// The walk sheet of the list file's example: 64 × 32, split 2 × 1, cell 2 then cell 1.
std::string walkToPlayback() { return toPlayback("walk.png", 64, 32, 2, 1, {2, 1}); }

// PlaybackScreen's save button, then on CommentScreen the given typing (script
// lines; empty for none) and Enter. Back on PlaybackScreen, its entry pass
// done, when it returns.
std::string saveWith(const std::string& typing) {
  return click(160, 405) + "frame\n" + typing + (typing.empty() ? "" : "frame\n") + "tap enter\nframe\n";
}
std::string saveWithText(const std::string& utf8) { return saveWith("text " + utf8 + "\n"); }

const std::string kStartOver = click(60, 54);
const std::string kCommentBack = click(320, 405);

// --- LoadScreen ----------------------------------------------------------

// From a drop on DropScreen to LoadScreen showing the list (or to ConfirmScreen
// with its red line when the list cannot be read).
std::string dropAndOpenList(const std::string& file = "walk.png") {
  return "drop " + file + "\nframe 2\n" + click(320, 417) + "frame\n";
}
int rowTop(int r) { return 50 + 21 * r; }
std::string clickRow(int r) { return click(320, rowTop(r) + 10); }
const std::string kYes = click(260, 437);
const std::string kNo = click(385, 437);
const std::string kListBack = click(40, 32);
const std::string kLoadButton = click(320, 417);
const std::string kAway = "move 635 475\nframe\n";  // off every row and button

// --- list files built by hand --------------------------------------------

struct Entry {
  std::string name = "walk.png";
  std::string sizeX = "64", sizeY = "32", cols = "2", rows = "1";
  std::string sequence = sequenceLine({2, 1});
  std::string flags = "1 1";
  std::string comment = "No Comment";
  std::string lines() const {
    return "<-><->\n" + name + "\n" + sizeX + "\n" + sizeY + "\n" + cols + "\n" + rows + "\n" + sequence + "\n" +
           flags + "\n" + comment + "\n";
  }
};

std::string listFile(const std::vector<Entry>& entries) {
  std::string s = "<-><->\n" + std::to_string(entries.size()) + "\n";
  for (const Entry& e : entries) s += e.lines();
  return s;
}

Entry named(const std::string& name, const std::string& comment) {
  Entry e;
  e.name = name;
  e.comment = comment;
  return e;
}

// Entries "old1.png" ... each for the walk sheet, with varied orders.
std::vector<Entry> oldEntries(int n) {
  std::vector<Entry> entries;
  for (int i = 1; i <= n; ++i) {
    Entry e = named("old" + std::to_string(i) + ".png", "comment " + std::to_string(i));
    e.sequence = sequenceLine({1 + i % 2, 2 - i % 2, 1});
    entries.push_back(e);
  }
  return entries;
}

// The list file of the example: one entry, walk.png 64 × 32 split 2 × 1,
// played cell 2 then cell 1, saved without a comment.
const std::string kWalkExample = "<-><->\n1\n<-><->\nwalk.png\n64\n32\n2\n1\n2 1" + repeat(" 0", 108) +
                                 "\n1 1\nNo Comment\n";

// --- pixels ----------------------------------------------------------------

bool isRed(const Pixels& p, int x, int y) {
  const std::uint32_t c = p.rgb(x, y);
  return (c >> 16) >= 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40;
}

int redPixels(const Pixels& p, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += isRed(p, x, y);
  return n;
}

// Whether two list rows show the same pixels between x1 and x2 (inside the
// row's box, below its top line and above its bottom line).
bool sameRowPixels(const Pixels& p, int rowA, int rowB, int x1, int x2) {
  for (int dy = 1; dy < 20; ++dy)
    for (int x = x1; x < x2; ++x)
      if (p.rgb(x, rowTop(rowA) + dy) != p.rgb(x, rowTop(rowB) + dy)) return false;
  return true;
}

// Solid runs at least 8 px long on the row's middle line: the drawn "■"
// glyphs (letters have no horizontal strokes that long).
int blocksInRow(const Pixels& p, int row, int x1, int x2) {
  const int y = rowTop(row) + 10;
  int blocks = 0, run = 0;
  for (int x = x1; x <= x2; ++x) {
    if (x < x2 && p.rgb(x, y) != 0) {
      ++run;
    } else {
      blocks += run >= 8;
      run = 0;
    }
  }
  return blocks;
}

struct Dir {
  TempDir dir;
  Dir() { writeSheet(dir, "walk.png", 64, 32); }
  ReplayResult run(const std::string& script) const {
    ReplayResult r = runReplay(script, dir.path);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  }
  std::string list() const { return readFile(dir.file(kList)); }
  void writeList(const std::string& bytes) const { writeFile(dir.file(kList), bytes); }
  bool hasList() const { return std::filesystem::exists(dir.file(kList)); }
  Pixels shot(const std::string& name) const { return readPngFile(dir.file(name)); }
};

std::vector<int> slots(const nlohmann::json& state, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(state["sequence"][i].get<int>());
  return v;
}

// --- saving and loading the same setup ------------------------------------

// Saved with a Japanese comment, started over and loaded again: the next frame
// shown after "はい" is PlaybackScreen's, with the saved split and order.
TEST(SavedSetup, RoundTripArrivesOnPlaybackWithTheSavedSetup) {
  struct Case {
    int cols, rows;
    std::vector<int> order;
    std::string flags;
    std::vector<int> registered;
  };
  const Case cases[] = {
      {2, 1, {2, 1}, "1 1", {0, 1}},
      {2, 2, {4, 1, 4}, "1 0 0 1", {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Dir d;
    std::string script = toPlayback("walk.png", 64, 32, c.cols, c.rows, c.order) + "state\n" +
                         saveWithText("歩きテスト") + "state\n" + kStartOver + dropAndOpenList() + clickRow(1) +
                         "state\nmove 260 437\npress left\nframe\nshot pressed.png\nrelease left\nframe\n";
    for (int i = 0; i < 5; ++i) script += "state\nshot after" + std::to_string(i) + ".png\nframe\n";
    // The loaded setup saved again, without a comment.
    script += "frame 2\n" + saveWith("") + "state\n";
    ReplayResult r = d.run(script);
    ASSERT_EQ(r.states.size(), 9u);
    const nlohmann::json& saved = r.states[0];
    ASSERT_EQ(saved["screen"], 4);
    EXPECT_EQ(r.states[1]["writeResult"], 1);
    EXPECT_EQ(r.states[1]["commentText"], "歩きテスト");
    EXPECT_EQ(r.states[2]["subState"], 3) << "the confirmation page of the saved entry";

    // Every frame until PlaybackScreen is the confirmation page left in place.
    const Pixels pressed = d.shot("pressed.png");
    int arrival = -1;
    for (int i = 0; i < 5 && arrival < 0; ++i) {
      const nlohmann::json& s = r.states[3 + i];
      const Pixels shot = d.shot("after" + std::to_string(i) + ".png");
      if (s["screen"] == 4) {
        arrival = i;
        EXPECT_EQ(s["setupLoadState"], 2);
        int panelLine = 0;  // the panel's bottom line
        for (int x = 330; x < 630; ++x) panelLine += shot.rgb(x, 367) == 0xFFFFFF;
        EXPECT_EQ(panelLine, 300) << "frame " << i << " shows PlaybackScreen";
      } else {
        EXPECT_EQ(s["setupLoadState"], 1) << "frame " << i;
        EXPECT_TRUE(shot.argb == pressed.argb) << "frame " << i << " shows screen " << s["screen"];
      }
    }
    ASSERT_GE(arrival, 0) << "PlaybackScreen within five frames of はい";
    const nlohmann::json& loaded = r.states[3 + arrival];
    EXPECT_EQ(loaded["cols"], c.cols);
    EXPECT_EQ(loaded["rows"], c.rows);
    EXPECT_EQ(slots(loaded, 108), slots(saved, 108));
    EXPECT_EQ(loaded["registered"], saved["registered"]);
    EXPECT_EQ(loaded["registered"], c.registered);

    Entry e;
    e.cols = std::to_string(c.cols);
    e.rows = std::to_string(c.rows);
    e.sequence = sequenceLine(c.order);
    e.flags = c.flags;
    e.comment = kWalkTest;
    Entry again = e;
    again.comment = "No Comment";
    EXPECT_EQ(r.states[8]["writeResult"], 1);
    EXPECT_EQ(d.list(), listFile({again, e})) << "the loaded setup saves as the same entry";
  }
}

// The comment typed on CommentScreen, as saved: the input never holds more than
// 50 bytes, Backspace, Delete and the arrows edit it, Enter saves. The first
// save creates the list.
TEST(SavedSetup, CommentIsTypedKeptTo50BytesAndSaved) {
  struct Case {
    const char* name;
    std::string typing;  // script lines on CommentScreen
    std::string utf8;    // commentText afterwards
    std::string bytes;   // the comment line in the file
  };
  const Case cases[] = {
      {"nothing typed", "", "No Comment", "No Comment"},
      {"26 double-byte", "text " + repeat("あ", 25) + "い\n", repeat("あ", 24) + "い", repeat(kA, 24) + kI},
      {"51 single-byte", "text " + repeat("a", 50) + "b\n", repeat("a", 49) + "b", repeat("a", 49) + "b"},
      {"double-byte after 49 bytes", "text " + repeat("a", 49) + "あ\n", repeat("a", 48) + "あ",
       repeat("a", 48) + kA},
      {"single-byte after 25 double-byte", "text " + repeat("あ", 25) + "b\n", repeat("あ", 24) + "b",
       repeat(kA, 24) + "b"},
      {"backspace", "text abcd\nframe\ntap backspace\n", "abc", "abc"},
      {"backspace, left, backspace", "text あいう\nframe\ntap backspace\ntap left\ntap backspace\n", "い", kI},
      {"left, left, delete", "text abc\nframe\ntap left\ntap left\ntap delete\n", "ac", "ac"},
      {"delete of a double-byte character", "text あいう\nframe\ntap left\ntap left\ntap delete\n", "あう",
       kA + "\x82\xa4"},
      {"full, then a character typed before the last two", "text " + repeat("0123456789", 5) +
       "\nframe\ntap left\ntap left\ntext X\n", repeat("0123456789", 4) + "01234567X8",
       repeat("0123456789", 4) + "01234567X8"},
      {"half-width kana are one byte each", "text " + repeat("ｱ", 50) + "ｲ\n", repeat("ｱ", 49) + "ｲ",
       repeat("\xb1", 49) + "\xb2"},
      {"a character cp932 cannot hold", "text a\U0001F600b\n", "ab", "ab"},
      {"right at the end does nothing", "text ab\nframe\ntap left\ntap right\ntap right\ntext c\n", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    ReplayResult r = d.run(walkToPlayback() + saveWith(c.typing) + "state\nshot saved.png\n");
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["screen"], 4);
    EXPECT_EQ(r.states[0]["writeResult"], 1);
    EXPECT_EQ(r.states[0]["commentText"], c.utf8);
    std::string expected = kWalkExample;
    expected.replace(expected.size() - 11, 10, c.bytes);
    EXPECT_EQ(d.list(), expected);
    // "ファイル書き込み成功" in red under the panel (326 to 635).
    EXPECT_GT(redPixels(d.shot("saved.png"), 326, 450, 635, 467), 100);
  }
}

// Back leaves CommentScreen without saving; PlaybackScreen starts its
// animation again, and the next visit offers an empty input.
TEST(SavedSetup, CommentBackSavesNothing) {
  Dir d;
  ReplayResult r = d.run(walkToPlayback() + click(403, 405) + "frame 10\nstate\n" + click(160, 405) +
                         "frame\ntext abc\nframe\n" + kCommentBack + "state\nframe\nstate\n" + saveWith("") +
                         "state\n");
  ASSERT_EQ(r.states.size(), 4u);
  EXPECT_GT(r.states[0]["frameTick"], 5);
  EXPECT_EQ(r.states[1]["screen"], 4);
  EXPECT_EQ(r.states[1]["writeResult"], 0);
  EXPECT_EQ(r.states[2]["frameTick"], 0) << "the animation starts again";
  EXPECT_EQ(r.states[3]["commentText"], "No Comment") << "the comment typed before going back is gone";
  EXPECT_EQ(d.list(), kWalkExample);
}

// Escape on CommentScreen ends the program, as everywhere; nothing is saved.
TEST(SavedSetup, EscapeWhileTypingEndsWithoutSaving) {
  Dir d;
  ReplayResult r = d.run(walkToPlayback() + click(160, 405) + "frame\ntext abc\nframe\ntap escape\nstate\n");
  EXPECT_TRUE(r.states.empty());
  EXPECT_FALSE(d.hasList());
}

// A save puts the new entry first and keeps at most 20: with 19 or more
// entries the result is the new one and the first 19 of the old list.
TEST(SavedSetup, SaveKeepsTheNewestTwentyEntries) {
  struct Case {
    int entries;  // in the file and in its count line
    int kept;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {19, 19}, {20, 19}, {25, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries");
    Dir d;
    const std::vector<Entry> old = oldEntries(c.entries);
    d.writeList(listFile(old));
    ReplayResult r = d.run(walkToPlayback() + saveWithText("new") + "state\n");
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["writeResult"], 1);
    std::vector<Entry> expected{named("walk.png", "new")};
    expected.insert(expected.end(), old.begin(), old.begin() + c.kept);
    EXPECT_EQ(d.list(), listFile(expected));
    EXPECT_EQ(readFile(d.dir.file(kSubList)), listFile(expected)) << "the sub file is left with the new list";
  }
}

// A save that cannot write the sub file or replace the list fails and leaves
// the list as it was.
TEST(SavedSetup, SaveThatCannotWriteFailsAndKeepsTheList) {
  for (const char* blocked : {kSubList, kList}) {
    SCOPED_TRACE(blocked);
    Dir d;
    const std::string before = listFile(oldEntries(2));
    if (std::string(blocked) == kList) {
      std::filesystem::create_directory(d.dir.file(kList));
    } else {
      d.writeList(before);
      std::filesystem::create_directory(d.dir.file(kSubList));
    }
    ReplayResult r = d.run(walkToPlayback() + saveWithText("x") + "state\n");
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["writeResult"], 2);
    if (std::string(blocked) == kList) {
      EXPECT_TRUE(std::filesystem::is_directory(d.dir.file(kList)));
    } else {
      EXPECT_EQ(d.list(), before);
    }
  }
}

// --- lists that cannot be used -------------------------------------------

// A damaged list is left exactly as it is by a save, which fails; and it cannot
// be loaded: ConfirmScreen shows its red line and its load button stays dead.
TEST(SavedSetup, DamagedListIsNeitherChangedNorLoaded) {
  const std::string one = Entry().lines();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"bad header", "<-><>\n1\n" + one},
      {"header only", "<-><->\n"},
      {"no count", "<-><->\nx\n" + one},
      {"count 2, one entry", "<-><->\n2\n" + one},
      {"entry cut short", "<-><->\n1\n" + one.substr(0, one.find("\n2 1 0"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    d.writeList(c.bytes);
    ReplayResult r = d.run(walkToPlayback() + saveWithText("x") + "state\nshot saved.png\n" + kStartOver +
                           dropAndOpenList() + "state\nshot confirm.png\n" + kLoadButton + "frame\nstate\n");
    ASSERT_EQ(r.states.size(), 3u);
    EXPECT_EQ(r.states[0]["writeResult"], 2);
    EXPECT_GT(redPixels(d.shot("saved.png"), 326, 450, 635, 467), 100) << "ファイル書き込み失敗";
    EXPECT_EQ(d.list(), c.bytes);
    for (int i : {1, 2}) {
      EXPECT_EQ(r.states[i]["screen"], 1) << i;
      EXPECT_EQ(r.states[i]["subState"], 1) << i;
    }
    EXPECT_GT(redPixels(d.shot("confirm.png"), 0, 438, 640, 458), 100) << "the load error line";
  }
}

// A hand-edited count line is read as written: the number after any white
// space, a sign allowed, the rest of the line ignored. The one entry is listed
// and loads.
TEST(SavedSetup, CountLineIsReadAsWritten) {
  const std::string one = Entry().lines();
  for (const char* countLine : {"1abc", "+1", "\n1", " 1 entries"}) {
    SCOPED_TRACE(countLine);
    Dir d;
    d.writeList("<-><->\n" + std::string(countLine) + "\n" + one);
    ReplayResult r = d.run(dropAndOpenList() + "state\n" + clickRow(1) + kYes + "frame 3\nstate\n");
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_EQ(r.states[0]["screen"], 7);
    EXPECT_EQ(r.states[0]["savedSetCount"], 1);
    EXPECT_EQ(r.states[1]["screen"], 4);
    EXPECT_EQ(slots(r.states[1], 3), (std::vector<int>{2, 1, 0}));
  }
}

// A save that would drop entries the count does not hold, or copy one that
// could never load again, fails and leaves the list as it is.
TEST(SavedSetup, SaveThatWouldLoseOrBreakEntriesFails) {
  Entry sizeZero = named("zero.png", "size 0");
  sizeZero.sizeX = "0";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"count 0, three entries", "<-><->\n0\n" + Entry().lines() + Entry().lines() + Entry().lines()},
      {"count 1, two entries", "<-><->\n1\n" + Entry().lines() + named("b.png", "b").lines()},
      {"an entry of size 0", listFile({Entry(), sizeZero})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    d.writeList(c.bytes);
    ReplayResult r = d.run(walkToPlayback() + saveWithText("x") + "state\nshot saved.png\n");
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["writeResult"], 2);
    EXPECT_GT(redPixels(d.shot("saved.png"), 326, 450, 635, 467), 100) << "ファイル書き込み失敗";
    EXPECT_EQ(d.list(), c.bytes);
  }
}

// Without a list nothing can be loaded; ConfirmScreen's はい still goes on.
TEST(SavedSetup, MissingListCannotBeLoaded) {
  Dir d;
  ReplayResult r = d.run(dropAndOpenList() + "state\nshot confirm.png\n" + kLoadButton + "frame\nstate\n" +
                         click(260, 385) + "state\n");
  ASSERT_EQ(r.states.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(r.states[i]["screen"], 1) << i;
    EXPECT_EQ(r.states[i]["subState"], 1) << i;
  }
  EXPECT_EQ(r.states[2]["screen"], 2);
  EXPECT_GT(redPixels(d.shot("confirm.png"), 0, 438, 640, 458), 100);
  EXPECT_FALSE(d.hasList()) << "reading never creates the list";
}

// A 320 × 320 split (a flags line of 102400 numbers) is listed, loaded and
// copied whole by the next save.
TEST(SavedSetup, VeryLongFlagsLineLoadsAndSurvivesASave) {
  Dir d;
  writePng(d.dir.file("big.png"), solidPixels(640, 640, 0xFF406080));
  Entry big = named("big.png", "big");
  big.sizeX = big.sizeY = "640";
  big.cols = big.rows = "320";
  big.sequence = sequenceLine({1, 102400, 1});
  std::string flags = "1";
  for (int i = 2; i <= 320 * 320; ++i) flags += i == 102400 ? " 1" : " 0";
  big.flags = flags;
  d.writeList(listFile({big}));
  ReplayResult r = d.run(dropAndOpenList("big.png") + clickRow(1) + kYes + "frame 3\nstate\n" + saveWith("") +
                         "state\n");
  ASSERT_EQ(r.states.size(), 2u);
  const nlohmann::json& loaded = r.states[0];
  EXPECT_EQ(loaded["screen"], 4);
  EXPECT_EQ(loaded["cols"], 320);
  EXPECT_EQ(loaded["rows"], 320);
  EXPECT_EQ(slots(loaded, 4), (std::vector<int>{1, 102400, 1, 0}));
  EXPECT_EQ(loaded["registered"], (std::vector<int>{0, 102399}));
  EXPECT_EQ(r.states[1]["writeResult"], 1);
  Entry again = big;
  again.comment = "No Comment";
  EXPECT_EQ(d.list(), listFile({again, big}));
}

// --- LoadScreen ------------------------------------------------------------

// An entry saved for another sheet size is refused with "サイズエラー" and the
// list stays; a fitting row then opens its confirmation page.
TEST(SavedSetup, SizeErrorKeepsTheListAndAFittingRowConfirms) {
  Dir d;
  Entry other = named("big.png", "other");
  other.sizeX = "100";
  other.sizeY = "50";
  Entry walk = named("walk.png", kWalkTest);
  d.writeList(listFile({other, walk}));
  ReplayResult r = d.run(dropAndOpenList() + kAway + "state\nshot list.png\n" + clickRow(1) + kAway +
                         "state\nshot size.png\n" + clickRow(2) + "state\n" + kNo + "state\n" + kListBack +
                         "state\nframe\nstate\n");
  ASSERT_EQ(r.states.size(), 6u);
  const int sizeErrorArea[] = {510, 20, 612, 36};
  auto sizeErrorRed = [&](const std::string& shot) {
    return redPixels(d.shot(shot), sizeErrorArea[0], sizeErrorArea[1], sizeErrorArea[2], sizeErrorArea[3]);
  };
  EXPECT_EQ(r.states[0]["subState"], 1);
  EXPECT_EQ(sizeErrorRed("list.png"), 0);

  EXPECT_EQ(r.states[1]["screen"], 7);
  EXPECT_EQ(r.states[1]["subState"], 2);
  EXPECT_EQ(r.states[1]["savedSetCount"], 2);
  EXPECT_GT(sizeErrorRed("size.png"), 50);
  // The rows are still drawn under the message.
  EXPECT_EQ(d.shot("size.png").rgb(320, rowTop(2)), 0xFFFFFFu);

  const nlohmann::json& confirm = r.states[2];
  EXPECT_EQ(confirm["subState"], 3);
  EXPECT_EQ(confirm["chosenEntry"], 2);
  EXPECT_EQ(confirm["chosenName"], "walk.png");
  EXPECT_EQ(confirm["chosenComment"], "歩きテスト");
  EXPECT_EQ(confirm["chosenSizeX"], 64);
  EXPECT_EQ(confirm["chosenSizeY"], 32);
  EXPECT_EQ(confirm["chosenCols"], 2);
  EXPECT_EQ(confirm["chosenRows"], 1);

  EXPECT_EQ(r.states[3]["screen"], 7);
  EXPECT_EQ(r.states[3]["subState"], 1) << "いいえ shows the list again";
  EXPECT_EQ(r.states[3]["setupLoadState"], 0);
  // Back on ConfirmScreen with subState 0, whose drawing pass fits the view
  // again in the same frame.
  EXPECT_EQ(r.states[4]["screen"], 1);
  EXPECT_EQ(r.states[4]["subState"], 2);
  EXPECT_EQ(r.states[5]["screen"], 1);
  EXPECT_EQ(r.states[5]["subState"], 2);
}

// Hand-edited entries that break the rules of the list are never applied: the
// split and order stay as they were, PlaybackScreen is not reached, and the
// entry is refused like an unreadable one, with ConfirmScreen's red line. The
// good entry beside it still loads.
TEST(SavedSetup, HandEditedEntriesAreNeverApplied) {
  struct Case {
    const char* name;
    Entry entry;
  };
  auto with = [](auto change) {
    Entry e;
    change(e);
    return e;
  };
  const Case cases[] = {
      {"cell beyond the split", with([](Entry& e) { e.sequence = sequenceLine({2, 3}); })},
      {"no cell at all", with([](Entry& e) { e.sequence = sequenceLine({}); })},
      {"cell after the end", with([](Entry& e) { e.sequence = sequenceLine({2, 0, 1}); })},
      {"negative cell", with([](Entry& e) { e.sequence = sequenceLine({2, -1}); })},
      {"109 cells", with([](Entry& e) { e.sequence = sequenceLine(std::vector<int>(109, 1)); })},
      {"flag of 2", with([](Entry& e) { e.flags = "1 2"; })},
      {"flag missing", with([](Entry& e) { e.flags = "1"; })},
      {"cols 0", with([](Entry& e) { e.cols = "0"; })},
      {"rows 1000", with([](Entry& e) { e.rows = "1000"; })},
  };
  // The bad entry first, a good one (cell 1 then cell 2) second.
  Entry good = named("walk.png", "good");
  good.sequence = sequenceLine({1, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    const std::string list = listFile({c.entry, good});
    d.writeList(list);
    ReplayResult r = d.run(dropAndOpenList() + "state\n" + clickRow(1) + kYes + "frame 3\nstate\n");
    ASSERT_EQ(r.states.size(), 2u);
    const nlohmann::json& before = r.states[0];
    const nlohmann::json& after = r.states[1];
    EXPECT_EQ(after["setupLoadState"], 0);
    EXPECT_EQ(after["cols"], before["cols"]);
    EXPECT_EQ(after["rows"], before["rows"]);
    EXPECT_EQ(after["sequence"], before["sequence"]);
    EXPECT_EQ(after["sequenceCount"], before["sequenceCount"]);
    EXPECT_EQ(after["loadedCellFlags"], before["loadedCellFlags"]);
    EXPECT_EQ(d.list(), list);
    // Refused when listed or when chosen: ConfirmScreen with its red line.
    EXPECT_EQ(after["screen"], 1);
    EXPECT_EQ(after["subState"], 1);
    if (before["screen"] != 7) continue;  // the whole list was refused
    ReplayResult fine = d.run(dropAndOpenList() + clickRow(2) + kYes + "frame 3\nstate\n");
    ASSERT_EQ(fine.states.size(), 1u);
    const nlohmann::json& loaded = fine.states[0];
    EXPECT_EQ(loaded["screen"], 4);
    EXPECT_EQ(loaded["cols"], 2);
    EXPECT_EQ(loaded["rows"], 1);
    EXPECT_EQ(slots(loaded, 3), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(loaded["registered"], (std::vector<int>{0, 1}));
    EXPECT_EQ(loaded["loadedCellFlags"], 2);
  }
}

// A list whose count is 0 shows the heading row alone.
TEST(SavedSetup, ListOfNoEntriesShowsTheHeadingAlone) {
  Dir d;
  d.writeList("<-><->\n0\n");
  ReplayResult r = d.run(dropAndOpenList() + kAway + "state\nshot list.png\n" + clickRow(1) + "state\n");
  ASSERT_EQ(r.states.size(), 2u);
  for (const nlohmann::json& s : r.states) {
    EXPECT_EQ(s["screen"], 7);
    EXPECT_EQ(s["subState"], 1);
    EXPECT_EQ(s["savedSetCount"], 0);
  }
  const Pixels shot = d.shot("list.png");
  EXPECT_EQ(shot.rgb(320, rowTop(1) - 1), 0xFFFFFFu) << "the heading row's bottom line";
  EXPECT_EQ(shot.rgb(320, rowTop(2) - 1), 0u) << "no entry row under it";
}

// A list of 20 entries, or one whose count says more, lists 20 rows; the last
// row reaches below the window and is hovered and clicked in its visible part.
TEST(SavedSetup, TwentyRowsAndTheLastIsUsableInItsVisiblePart) {
  for (int count : {20, 25}) {
    SCOPED_TRACE(count);
    Dir d;
    std::vector<Entry> entries;
    for (int i = 1; i <= count; ++i) entries.push_back(named("e" + std::to_string(i) + ".png", "c"));
    d.writeList(listFile(entries));
    std::string script = dropAndOpenList() + "move 320 478\nframe\nstate\nshot hover.png\n";
    for (auto [x, y] : {std::pair{320, 475}, {629, 479}, {10, 470}}) script += click(x, y) + "state\n" + kNo;
    ReplayResult r = d.run(script);
    ASSERT_EQ(r.states.size(), 4u);
    EXPECT_EQ(r.states[0]["savedSetCount"], 20);
    ASSERT_EQ(r.states[0]["savedSets"].size(), 20u);
    EXPECT_EQ(r.states[0]["savedSets"][19]["name"], "e20.png");
    const Pixels hover = d.shot("hover.png");
    EXPECT_EQ(hover.rgb(620, 472), 0xFFFFFFu) << "the last row is drawn inverted";
    EXPECT_EQ(hover.rgb(620, rowTop(19) + 2), 0u);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(r.states[i]["subState"], 3) << i;
      EXPECT_EQ(r.states[i]["chosenEntry"], 20) << i;
      EXPECT_EQ(r.states[i]["chosenName"], "e20.png") << i;
    }
  }
}

// A row is drawn inverted while the mouse is over it with the left button up
// (over x 10..628 and its top 20 lines); while the button is held it is drawn
// normally.
TEST(SavedSetup, HoveredRowIsInvertedWhileTheButtonIsUp) {
  struct Case {
    int x, y;
    int invertedRow;  // 0: none
  };
  const Case cases[] = {
      {320, rowTop(1) + 10, 1}, {10, rowTop(1), 1},      {628, rowTop(2) + 19, 2},
      {629, rowTop(1) + 10, 0}, {320, rowTop(1) + 20, 0}, {320, rowTop(0) + 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Dir d;
    d.writeList(listFile({named("a.png", "one"), named("b.png", "two")}));
    ReplayResult r = d.run(dropAndOpenList() + "move " + std::to_string(c.x) + " " + std::to_string(c.y) +
                           "\nframe\nshot up.png\npress left\nframe\nshot held.png\n");
    const Pixels up = d.shot("up.png");
    const Pixels held = d.shot("held.png");
    for (int row = 1; row <= 2; ++row) {
      EXPECT_EQ(up.rgb(620, rowTop(row) + 2), row == c.invertedRow ? 0xFFFFFFu : 0u) << "row " << row;
      EXPECT_EQ(held.rgb(620, rowTop(row) + 2), 0u) << "row " << row << " with the button held";
    }
  }
}

// Names wider than 151 px and comments wider than 247 px (default font: 9 px a
// half-width, 17 px a full-width character) are shown cut, with "..."; at those
// widths they are shown whole. A cut shows whole characters only. Each cut row
// is compared with rows that hold the expected shown texts literally.
TEST(SavedSetup, LongNamesAndCommentsAreCutWithDots) {
  struct Case {
    const char* what;
    std::string text;
    bool isName;
    int blocks;                      // shown whole: the "■" all drawn
    std::vector<std::string> shown;  // cut: one of these texts (whole characters)
  };
  const Case cases[] = {
      {"name of 151 px", repeat("a", 13) + repeat(kBlock, 2), true, 2, {}},
      {"name of 152 px", kBlock + repeat("a", 15), true, 0, {kBlock + repeat("a", 10) + "..."}},
      {"double-byte name", repeat(kA, 9), true, 0, {repeat(kA, 6) + "...", repeat(kA, 7) + "..."}},
      {"a + double-byte name", "a" + repeat(kA, 9), true, 0,
       {"a" + repeat(kA, 5) + "...", "a" + repeat(kA, 6) + "..."}},
      {"comment of 247 px", repeat("b", 18) + repeat(kBlock, 5), false, 5, {}},
      {"comment of 248 px", repeat(kBlock, 4) + repeat("b", 20), false, 0,
       {repeat(kBlock, 4) + repeat("b", 15) + "..."}},
      {"double-byte comment", repeat(kA, 15), false, 0, {repeat(kA, 11) + "...", repeat(kA, 12) + "..."}},
      {"b + double-byte comment", "b" + repeat(kA, 15), false, 0,
       {"b" + repeat(kA, 11) + "...", "b" + repeat(kA, 12) + "..."}},
  };
  // Rows: the cases, then the reference texts.
  std::vector<Entry> entries;
  for (const Case& c : cases) entries.push_back(c.isName ? named(c.text, "x") : named("x", c.text));
  std::vector<std::vector<int>> referenceRows;
  for (const Case& c : cases) {
    referenceRows.emplace_back();
    for (const std::string& s : c.shown) {
      entries.push_back(c.isName ? named(s, "x") : named("x", s));
      referenceRows.back().push_back(static_cast<int>(entries.size()));
    }
  }
  ASSERT_LE(entries.size(), 20u);
  Dir d;
  d.writeList(listFile(entries));
  ReplayResult r = d.run(dropAndOpenList() + kAway + "state\nshot list.png\n");
  ASSERT_EQ(r.states.size(), 1u);
  ASSERT_EQ(r.states[0]["savedSetCount"], static_cast<int>(entries.size()));
  const Pixels shot = d.shot("list.png");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const int row = static_cast<int>(i) + 1;
    const int x1 = c.isName ? 11 : 366, x2 = c.isName ? 169 : 629;
    if (c.shown.empty()) {
      EXPECT_EQ(blocksInRow(shot, row, x1, x2), c.blocks) << "shown whole";
      continue;
    }
    int matches = 0;
    for (int ref : referenceRows[i]) matches += sameRowPixels(shot, row, ref, x1, x2);
    EXPECT_EQ(matches, 1) << "shown as one of the expected cut texts";
  }
}

}  // namespace
