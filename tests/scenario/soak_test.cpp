// A soak of the real program: thousands of frames of seeded random input
// (moves, presses, keys but Escape, typed text, drops of good and bad files)
// fed to `kavrin --replay -`, with the rules that hold on every screen checked
// after each frame. KAVRIN_SOAK_FRAMES and KAVRIN_SOAK_SEED set the run
// (scripts/soak.sh runs a long one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/live_replay.h"
#include "support/test_support.h"

namespace {

const char* const kList = "Kavrin~animation_mode~.txt";
constexpr int PlaybackScreenId = 4;

long setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atol(value) : fallback;
}

std::string entry(const std::string& name, int w, int h, int cols, int rows, const std::vector<int>& order) {
  std::string sequence;
  for (int slot = 0; slot < 110; ++slot) {
    sequence += (slot ? " " : "") + std::to_string(slot < static_cast<int>(order.size()) ? order[slot] : 0);
  }
  std::string flags;
  for (int i = 0; i < cols * rows; ++i) {
    const bool inOrder = std::find(order.begin(), order.end(), i + 1) != order.end();
    flags += std::string(i ? " " : "") + (inOrder || i % 5 == 4 ? "1" : "0");
  }
  return "<-><->\n" + name + "\n" + std::to_string(w) + "\n" + std::to_string(h) + "\n" + std::to_string(cols) + "\n" +
         std::to_string(rows) + "\n" + sequence + "\n" + flags + "\nsoak\n";
}

// The sheets and bad files the soak drops, and a list with setups for the sheets.
void prepareFolder(const TempDir& dir) {
  Pixels sheet = solidPixels(64, 32, 0xFF2080C0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) sheet.argb[y * 64 + x] = 0xFF000000 | (x * 4 << 16) | (y * 8 << 8) | 0x40;
  writePng(dir.file("sheet.png"), sheet);
  writePng(dir.file("wide.png"), solidPixels(300, 40, 0xFFE04010));
  writePng(dir.file("large.png"), solidPixels(900, 700, 0x80FFFFFF));
  const std::string png = readFile(dir.file("sheet.png"));
  writeFile(dir.file("cut.png"), png.substr(0, png.size() / 2));
  writeFile(dir.file("noise.png"), "\x89PNG\r\n\x1a\nnot really");
  writeFile(dir.file("empty.bmp"), "");
  writeFile(dir.file("text.jpg"), "hello");
  writeFile(dir.file(kList), "<-><->\n4\n" + entry("sheet.png", 64, 32, 2, 1, {2, 1}) +
                                 entry("sheet.png", 64, 32, 4, 2, {8, 1, 8, 3}) +
                                 entry("wide.png", 300, 40, 10, 2, {20, 1}) + entry("other.png", 10, 10, 1, 1, {1}));
}

// Where the buttons and fields of the screens are, so that random input
// reaches past the first screens.
const int kHotspots[][2] = {
    {260, 385}, {320, 417}, {383, 385}, {320, 380}, {320, 440}, {80, 395},  {240, 395}, {160, 405},
    {60, 54},   {320, 405}, {320, 81},  {320, 102}, {320, 123}, {260, 437}, {385, 437}, {40, 32},
    {92, 310},  {163, 310}, {86, 304},  {86, 315},  {157, 304}, {320, 240}, {300, 230}, {340, 250},
    {600, 100}, {12, 8},    {500, 405}, {560, 300}, {480, 300}, {420, 405}, {600, 460}, {30, 460},
    {140, 232}, {150, 236}, {170, 244}, {180, 250}, {136, 228}, {184, 252}, {80, 395},  {80, 395},
};
const char* const kKeys[] = {"enter", "backspace", "delete", "left", "right", "up", "down", "1", "2", "3", "4",
                             "5",     "6",         "7",      "8",    "9",     "0",  "kp4", "kp5"};
const char* const kDrops[] = {"sheet.png", "sheet.png", "wide.png", "large.png", "cut.png",
                              "noise.png", "empty.bmp", "text.jpg", "missing.png"};

// The input of one frame. A click on a hotspot is pressed in one frame and
// released in the next.
std::string randomInput(std::mt19937& random, bool& releasePending) {
  std::string lines;
  if (releasePending) {
    releasePending = false;
    return "release left\nframe\n";
  }
  const int choice = static_cast<int>(random() % 100);
  if (choice < 20) {
    const auto& spot = kHotspots[random() % std::size(kHotspots)];
    releasePending = true;
    return "move " + std::to_string(spot[0]) + " " + std::to_string(spot[1]) + "\npress left\nframe\n";
  }
  if (choice < 35) {
    const auto& spot = kHotspots[random() % std::size(kHotspots)];
    lines += "move " + std::to_string(spot[0] + static_cast<int>(random() % 9) - 4) + " " +
             std::to_string(spot[1] + static_cast<int>(random() % 7) - 3) + "\n";
  } else if (choice < 45) {
    lines += "move " + std::to_string(static_cast<int>(random() % 660) - 10) + " " +
             std::to_string(static_cast<int>(random() % 500) - 10) + "\n";
  } else if (choice < 70) {
    lines += std::string(random() % 2 ? "press " : "release ") + (random() % 6 ? "left" : "right") + "\n";
  } else if (choice < 90) {
    lines += std::string(random() % 2 ? "keydown " : "keyup ") + kKeys[random() % std::size(kKeys)] + "\n";
  } else if (choice < 93) {
    lines += random() % 2 ? "text soak\n" : "text \xe3\x81\x82\xe3\x81\x84\n";  // あい
  } else if (choice < 96) {
    lines += std::string("drop ") + kDrops[random() % std::size(kDrops)] + "\n";
  } else {
    // The keys of the order screen's bulk tools (Backspace is among kKeys),
    // chosen without a further draw so that the rest of the input stays as it was.
    const char* const kBulkKeys[] = {"keydown a\n", "keyup a\n", "keydown shift\n", "keyup shift\n"};
    lines += kBulkKeys[choice - 96];
  }
  return lines + "frame\n";
}

// The registered flags of entry k of a list file's text.
std::vector<int> listedFlags(const std::string& list, int k) {
  std::istringstream lines(list);
  std::string line;
  for (int i = 0; i < 2 + (k - 1) * 9 + 8 && std::getline(lines, line);) ++i;
  std::vector<int> flags;
  std::istringstream numbers(line);
  for (int flag = 0; numbers >> flag;) flags.push_back(flag);
  return flags;
}

// The rules that hold after every frame; a description of the first broken one.
// previous is the state after the frame before.
std::string brokenRule(const nlohmann::json& s, const nlohmann::json& previous, const std::vector<int>& loadedFlags) {
  const int screen = s["screen"];
  if (screen < 0 || screen > 8) return "screen out of range";
  const auto& sequence = s["sequence"];
  int entries = 0;
  while (entries < 109 && sequence[entries] != 0) ++entries;
  if (s["sequenceCount"] != entries) return "sequenceCount is not the entries before the first 0";
  if (entries > 108) return "more than 108 entries";
  for (const auto& cell : s["registered"]) {
    const int index = cell;
    bool inOrder = false;
    for (int i = 0; i < entries; ++i) inOrder = inOrder || sequence[i] == index + 1;
    const bool loaded = !s["loadedCellFlags"].is_null() && index < static_cast<int>(loadedFlags.size()) &&
                        loadedFlags[static_cast<size_t>(index)] == 1;
    if (!inOrder && !loaded) return "cell " + std::to_string(index + 1) + " registered but neither ordered nor loaded";
  }
  if (screen != 0 && s["sheet"].is_null()) return "no sheet past DropScreen";
  // SplitScreen mends one zero count per frame: both 0 leave rows 0 for one frame.
  const bool rowsMendedNext = screen == 2 && s["rows"] == 0 && !previous.is_null() && previous["cols"] == 0;
  if (s["activeField"] == 0 && (s["cols"] < 1 || s["cols"] > 999 || s["rows"] > 999 || (s["rows"] < 1 && !rowsMendedNext))) {
    return "cols or rows out of 1 to 999 with no field active";
  }
  return "";
}

TEST(Soak, RandomInputKeepsTheRulesOfEveryScreen) {
  const long frames = setting("KAVRIN_SOAK_FRAMES", 3000);
  const unsigned seed = static_cast<unsigned>(setting("KAVRIN_SOAK_SEED", 9));
  SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(frames) + " frames");
  TempDir dir;
  prepareFolder(dir);
  LiveReplay replay(dir.path, dir.file("stderr.txt"));
  ASSERT_GT(replay.pid, 0);
  std::mt19937 random(seed);
  std::string listWhenChosen;  // the list as LoadScreen last read it
  std::vector<int> loadedFlags;
  int screensSeen = 0;
  std::string recent;  // the input of the last frames, for a report
  bool releasePending = false;
  nlohmann::json previous;
  for (long frame = 0; frame < frames; ++frame) {
    const std::string input = randomInput(random, releasePending);
    recent = (recent.size() > 2000 ? recent.substr(recent.size() - 2000) : recent) + input;
    const nlohmann::json state = replay.run(input);
    ASSERT_FALSE(state.is_null()) << "the program ended at frame " << frame << "\n" << readFile(dir.file("stderr.txt"));
    screensSeen |= 1 << state["screen"].get<int>();
    if (state["screen"] == 7) listWhenChosen = readFile(dir.file(kList));
    if (state["setupLoadState"] == 1 || (state["screen"] == 7 && state["subState"] == 3)) {
      loadedFlags = listedFlags(listWhenChosen, state["chosenEntry"]);
    }
    const std::string broken = brokenRule(state, previous, loadedFlags);
    previous = state;
    ASSERT_EQ(broken, "") << "after frame " << frame << "; the last input:\n" << recent << "\nstate: " << state.dump();
  }
  EXPECT_EQ(replay.finish(), 0);
  const std::string errors = readFile(dir.file("stderr.txt"));
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
    EXPECT_EQ(errors.find(report), std::string::npos) << errors;
  }
  // Which screens the input reached, a bit per screen. The default run must go deep.
  std::printf("soak: seed %u, %ld frames, screens seen %#x\n", seed, frames, screensSeen);
  if (!std::getenv("KAVRIN_SOAK_SEED")) {
    EXPECT_NE(screensSeen & (1 << PlaybackScreenId), 0) << "PlaybackScreen never reached; screens seen " << screensSeen;
  }
}

}  // namespace
