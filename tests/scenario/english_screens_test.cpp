// The screens in English against the same screens in Japanese: scripts
// through every screen and message, run with --lang ja and --lang en. The
// state is the same after every frame but for "lang"; on the shot of each
// screen only text differs, and the English lines stay inside the window and
// clear of every box drawn there (buttons, fields, frames, list rows).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/cells.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// --- the script ------------------------------------------------------------

// Sheets of 100 × 50 (split 2 × 1, shown at their own size at (270, 215)),
// no pixel white, so that white on the shots is the screens' own drawing.
void writeSheets(const TempDir& dir) {
  auto sheet = [](std::uint32_t left, std::uint32_t right) {
    Pixels p = solidPixels(100, 50, left);
    for (int y = 0; y < 50; ++y)
      for (int x = 50; x < 100; ++x) p.argb[static_cast<size_t>(y) * 100 + x] = right;
    return p;
  };
  writePng(dir.file("sheet.png"), sheet(0xFF2080C0, 0xFFE04010));
  writePng(dir.file("other.png"), sheet(0xFF40A040, 0xFF8020A0));
  writePng(dir.file("small.png"), solidPixels(60, 40, 0xFF806040));
  writeFile(dir.file("bad.png"), "not an image");
}

struct Shot {
  std::string name;
  std::string steps;  // from the previous shot to this screen
};

// The mouse off every button, so that none is drawn hovered.
std::string shotAfter(const std::string& name) { return "move 639 479\nframe\nshot " + name + ".png\n"; }

std::string script(const std::vector<Shot>& shots) {
  std::string lines;
  for (const Shot& shot : shots) lines += shot.steps + shotAfter(shot.name);
  return lines;
}

const std::string kYes = click(260, 385);           // ConfirmScreen
const std::string kNo = click(375, 385);
const std::string kLoad = click(320, 417);
const std::string kStart = click(80, 395);          // OrderScreen
const std::string kSave = click(160, 405);          // PlaybackScreen
const std::string kChangeImage = click(160, 437);
const std::string kTransparent = click(60, 32);
const std::string kStartOver = click(60, 54);
const std::string kCentredBack = click(320, 405);   // CommentScreen, TransparentScreen, ReinsertScreen
const std::string kListBack = click(40, 32);        // LoadScreen
std::string clickRow(int r) { return click(320, 50 + 21 * r + 10); }

// Every screen and every message of the screens, in the order a user meets them.
const std::vector<Shot> kFlow = {
    {"drop", ""},
    {"drop-two", "drop sheet.png other.png\nframe 2\n"},
    {"drop-unreadable", "drop bad.png\nframe 2\n"},
    {"confirm", "drop sheet.png\nframe 2\n"},
    {"confirm-no-list", kLoad},
    {"split", kYes},
    {"order-empty", "frame\n" + splitAndGoOn(100, 50, 2, 1)},
    {"order", click(135, 240) + click(185, 240) + click(135, 240)},
    {"playback", kStart + "frame 2\n" + click(480, 277) + click(403, 405) + "frame 40\n"},
    {"comment", kSave + "frame\n"},
    {"saved", "text walk\nframe\ntap enter\nframe\n"},
    {"transparent", kTransparent},
    {"reinsert-same-file", click(300, 240)},
    {"reinsert-other-file", "drop bad.png\nframe 2\n"},
    {"playback-again", "drop sheet.png\nframe 2\n"},
    {"reinsert", kChangeImage},
    {"reinsert-unreadable", "drop bad.png\nframe 2\n"},
    {"reinsert-two", "drop sheet.png other.png\nframe 2\n"},
    {"back-on-playback", kCentredBack + "frame\n"},
    {"small-confirm", kStartOver + "drop small.png\nframe 2\n"},
    {"load", kLoad + "frame\n"},
    {"load-wrong-size", clickRow(1)},
    {"confirm-after-list", kListBack + kNo + "drop sheet.png\nframe 2\n"},
    {"load-confirmation", kLoad + "frame\n" + clickRow(1) + "frame\n"},
    {"loaded", click(260, 437) + "frame 3\n"},
};

// A list the program cannot read: the save fails, and so does opening the list.
const std::vector<Shot> kBrokenList = {
    {"broken-playback", toPlayback("sheet.png", 100, 50, 2, 1, {1, 2})},
    {"save-failed", kSave + "frame\ntap enter\nframe\n"},
    {"load-failed", kStartOver + "drop sheet.png\nframe 2\n" + kLoad + "frame\n"},
};

// A full order: 108 entries, the list on its second page.
const std::vector<Shot> kFullOrder = {
    {"order-full", [] {
       std::string clicks = toOrderScreen("sheet.png", 100, 50, 2, 1);
       for (int i = 0; i < 108; ++i) clicks += click(135, 240);
       return clicks;
     }()},
};

// The red lines of a followed sheet that cannot be taken (--follow).
const std::vector<Shot> kFollowedSheet = {
    {"follow-size-differs", toPlayback("sheet.png", 100, 50, 2, 1, {1, 2}) + "copy small.png sheet.png\nframe 12\n"},
    {"follow-unreadable", "copy bad.png sheet.png\nframe 12\n"},
    {"follow-missing", "remove sheet.png\nframe 12\n"},
};

// The banner of a failed allocation: the cells of the split find no memory.
const std::vector<Shot> kBanner = {
    {"banner", toOrderScreen("sheet.png", 100, 50, 2, 1)},
};

// --- running it in each language ---------------------------------------------

// The script with a state dump after every frame: clicks, taps and runs of
// frames written out frame by frame.
std::string frameByFrame(const std::string& script) {
  std::istringstream lines(script);
  std::string line, out;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command, a, b, c;
    words >> command >> a >> b >> c;
    if (command == "click") {
      const std::string button = c.empty() ? "left" : c;
      out += "move " + a + " " + b + "\npress " + button + "\nframe\nstate\nrelease " + button + "\nframe\nstate\n";
    } else if (command == "tap") {
      out += "keydown " + a + "\nframe\nstate\nkeyup " + a + "\nframe\nstate\n";
    } else if (command == "frame") {
      for (int n = a.empty() ? 1 : std::stoi(a); n > 0; --n) out += "frame\nstate\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

struct Setting {
  bool follow = false;
  std::vector<std::string> folders;  // made in the working folder first
};

ReplayResult runIn(const char* language, const Setting& setting, const std::string& script, const fs::path& dir) {
  std::vector<std::string> options = {"--lang", language};
  if (setting.follow) options.push_back("--follow");
  return runReplayWith(options, frameByFrame(script), dir);
}

// --- what the shots must show ----------------------------------------------

struct Box {
  int left, top, right, bottom;  // inclusive
};

// The boxes outlined in white: a white top edge at least 20 pixels long whose
// ends go down at least 15 pixels to a white bottom edge.
std::vector<Box> outlinedBoxes(const Pixels& p) {
  auto white = [&](int x, int y) { return x >= 0 && y >= 0 && x < 640 && y < 480 && p.rgb(x, y) == 0xFFFFFF; };
  std::vector<Box> boxes;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!white(x, y) || !white(x + 1, y) || !white(x, y + 1)) continue;
      int right = x;
      while (white(right + 1, y)) ++right;
      int bottom = y;
      while (white(x, bottom + 1)) ++bottom;
      if (right - x < 19 || bottom - y < 14) continue;
      bool closed = true;
      for (int yy = y; yy <= bottom && closed; ++yy) closed = white(right, yy);
      for (int xx = x; xx <= right && closed; ++xx) closed = white(xx, bottom);
      if (closed) boxes.push_back({x, y, right, bottom});
    }
  }
  return boxes;
}

// The places where two shots differ, gathered into lines: pixels that touch,
// then pieces on common rows less than a blank apart.
std::vector<Box> differingLines(const Pixels& a, const Pixels& b) {
  std::vector<int> piece(640 * 480, -1);
  std::vector<Box> pieces;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (a.rgb(x, y) == b.rgb(x, y) || piece[y * 640 + x] != -1) continue;
      Box box{x, y, x, y};
      std::vector<std::pair<int, int>> todo{{x, y}};
      piece[y * 640 + x] = static_cast<int>(pieces.size());
      while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px), std::max(box.bottom, py)};
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= 640 || ny >= 480 || piece[ny * 640 + nx] != -1) continue;
            if (a.rgb(nx, ny) == b.rgb(nx, ny)) continue;
            piece[ny * 640 + nx] = static_cast<int>(pieces.size());
            todo.push_back({nx, ny});
          }
        }
      }
      pieces.push_back(box);
    }
  }
  constexpr int kBlank = 9;  // a half-width blank and its spacing
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < pieces.size() && !merged; ++i) {
      for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
        Box& p = pieces[i];
        const Box& q = pieces[j];
        const bool commonRows = p.top <= q.bottom && q.top <= p.bottom;
        const bool near = p.left <= q.right + kBlank && q.left <= p.right + kBlank;
        if (!commonRows || !near) continue;
        p = {std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right), std::max(p.bottom, q.bottom)};
        pieces.erase(pieces.begin() + static_cast<long>(j));
        merged = true;
      }
    }
  }
  return pieces;
}

std::string describe(const Box& b) {
  return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ")-(" + std::to_string(b.right) + ", " +
         std::to_string(b.bottom) + ")";
}

void expectTextLinesClear(const std::string& name, const Pixels& japanese, const Pixels& english) {
  const std::vector<Box> lines = differingLines(japanese, english);
  EXPECT_FALSE(lines.empty()) << name << ": the English shot shows the Japanese texts";
  const std::vector<Box> boxes = outlinedBoxes(japanese);
  for (const Box& line : lines) {
    EXPECT_TRUE(line.left > 0 && line.top > 0 && line.right < 639 && line.bottom < 479)
        << name << ": text at " << describe(line) << " reaches the window's edge";
    for (const Box& box : boxes) {
      const bool inside = box.left < line.left && line.right < box.right && box.top < line.top &&
                          line.bottom < box.bottom;
      const bool apart = line.right < box.left || box.right < line.left || line.bottom < box.top ||
                         box.bottom < line.top;
      EXPECT_TRUE(inside || apart) << name << ": text at " << describe(line) << " crosses the box "
                                   << describe(box);
    }
  }
}

// The Japanese run's states.
std::vector<nlohmann::json> checkFlow(const std::vector<Shot>& shots, const Setting& setting = {}) {
  TempDir japaneseDir, englishDir;
  for (const TempDir* dir : {&japaneseDir, &englishDir}) {
    writeSheets(*dir);
    for (const std::string& name : setting.folders) fs::create_directory(dir->path / name);
  }
  const ReplayResult japanese = runIn("ja", setting, script(shots), japaneseDir.path);
  const ReplayResult english = runIn("en", setting, script(shots), englishDir.path);
  EXPECT_EQ(japanese.exitCode, 0) << japanese.stderrText;
  EXPECT_EQ(english.exitCode, 0) << english.stderrText;
  EXPECT_EQ(japanese.states.size(), english.states.size());
  for (size_t i = 0; i < std::min(japanese.states.size(), english.states.size()); ++i) {
    nlohmann::json ja = japanese.states[i], en = english.states[i];
    EXPECT_EQ(ja["lang"], "ja");
    EXPECT_EQ(en["lang"], "en");
    ja.erase("lang");
    en.erase("lang");
    // The followed file's path names the run's own folder.
    for (nlohmann::json* state : {&ja, &en}) {
      nlohmann::json& follow = (*state)["follow"];
      if (follow.is_object()) follow["path"] = fs::path(follow["path"].get<std::string>()).filename().string();
    }
    if (ja != en) {
      ADD_FAILURE() << "state " << i + 1 << " differs:\n" << ja << "\n" << en;
      break;
    }
  }
  for (const Shot& shot : shots) {
    const std::string file = shot.name + ".png";
    if (!fs::exists(japaneseDir.path / file) || !fs::exists(englishDir.path / file)) {
      ADD_FAILURE() << shot.name << " was not taken";
      continue;
    }
    expectTextLinesClear(shot.name, readPngFile(japaneseDir.file(file)), readPngFile(englishDir.file(file)));
  }
  return japanese.states;
}

TEST(EnglishScreens, WholeFlowGivesTheSameStatesAndClearLines) { checkFlow(kFlow); }

TEST(EnglishScreens, MessagesOfAListThatCannotBeReadOrWritten) {
  // A folder where the list file should be: neither read nor written.
  checkFlow(kBrokenList, {.follow = false, .folders = {"Kavrin~animation_mode~.txt"}});
}

TEST(EnglishScreens, FullOrderMessage) { checkFlow(kFullOrder); }

TEST(EnglishScreens, LinesOfAFollowedSheet) { checkFlow(kFollowedSheet, {.follow = true, .folders = {}}); }

TEST(EnglishScreens, AllocationBanner) {
  FailingCalloc failing(2, sizeof(CellEntry), 0);
  const std::vector<nlohmann::json> states = checkFlow(kBanner);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back()["errorState"], 2) << "the cells found memory: no banner showed";
}

}  // namespace
