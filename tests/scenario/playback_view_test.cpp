// PlaybackScreen's view of the played cell: zoom by the wheel and the keys,
// pause and step through the order, and the speed in numbers beside the
// knob. Driven through `kavrin --replay`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "support/replay_steps.h"
#include "support/test_support.h"
#include "texts/screen_texts.h"

namespace {

// A 16 x 16 sheet of one cell whose every pixel has its own colour (never
// black, the transparent colour).
constexpr int kSide = 16;
std::uint32_t pixelColour(int x, int y) { return static_cast<std::uint32_t>((x * 16 + 8) << 16 | (y * 16 + 8) << 8 | 0x40); }

Pixels patternSheet() {
  Pixels p = solidPixels(kSide, kSide, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) p.argb[y * kSide + x] = 0xFF000000u | pixelColour(x, y);
  return p;
}

// Where the wheel turns the zoom (the left half) and where it does not.
const std::string kOverCell = "move 100 300\n";
const std::string kOverPanel = "move 500 300\n";

struct ZoomStep {
  const char* what;
  std::string script;
  int zoom;
};

TEST(PlaybackView, TheWheelOverTheLeftHalfAndTheKeysZoomInWholeStepsUpToTheLimit) {
  TempDir dir;
  writePng(dir.file("sheet.png"), patternSheet());
  // The room is 316 x 270: a 16 x 16 cell fits 16 times.
  const std::vector<ZoomStep> steps = {
      {"the wheel over the panel", kOverPanel + "wheel 3\nframe\n", 1},
      {"a notch over the cell", kOverCell + "wheel 1\nframe\n", 2},
      {"plus", "tap plus\n", 3},
      {"two notches", "wheel 2\nframe\n", 5},
      {"minus", "tap minus\n", 4},
      {"a notch towards the user", "wheel -1\nframe\n", 3},
      {"zero", "tap 0\n", 1},
      {"below 1", "tap minus\n", 1},
      {"far beyond the limit", "wheel 1000\nframe\n", 16},
      {"plus at the limit", "tap plus\n", 16},
      {"the main row's minus", "tap 12\n", 15},
      {"the main row's = (+)", "tap 13\n", 16},
      {"the keypad's 0", "tap kp0\n", 1},
  };
  std::string script = toPlayback("sheet.png", kSide, kSide, 1, 1, {1}) + "state\n";
  for (const ZoomStep& step : steps) script += step.script + "state\n";
  ReplayResult r = runReplay(script, dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), steps.size() + 1);
  EXPECT_EQ(r.states[0]["zoom"], 1) << "the default";
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(r.states[i + 1]["zoom"], steps[i].zoom) << steps[i].what;
}

// The zoomed cell at (left, top): every pixel its cell pixel's colour, but
// where the triple frame's inner lines lie over the cell (white on its first
// column and row and on the last but one, black on the last), as at 1x.
int wrongPixels(const Pixels& shot, int k, bool framed) {
  const int left = 160 - kSide * k / 2, top = 240 - kSide * k / 2;
  const int right = left + kSide * k, bottom = top + kSide * k;
  int wrong = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const bool underFrame = framed && (x == left || y == top || x >= right - 2 || y >= bottom - 2);
      if (!underFrame) wrong += shot.rgb(x, y) != pixelColour((x - left) / k, (y - top) / k);
    }
  }
  return wrong;
}

TEST(PlaybackView, AZoomedCellShowsEachPixelAsABlockCentredWithItsFrame) {
  TempDir dir;
  writePng(dir.file("sheet.png"), patternSheet());
  std::string script = toPlayback("sheet.png", kSide, kSide, 1, 1, {1}) + kOverCell;
  const int zooms[] = {1, 2, 4, 16};
  int zoom = 1;
  for (int k : zooms) {
    script += "wheel " + std::to_string(k - zoom) + "\nframe\nstate\nshot z" + std::to_string(k) + ".png\n";
    zoom = k;
  }
  script += "wheel -12\nframe\n" + click(480, 317) + "state\nshot bare.png\n";  // 4x, the outline off
  ReplayResult r = runReplay(script, dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), std::size(zooms) + 1);
  for (size_t i = 0; i < std::size(zooms); ++i) {
    const int k = zooms[i];
    ASSERT_EQ(r.states[i]["zoom"], k);
    const Pixels shot = readPngFile(dir.file("z" + std::to_string(k) + ".png"));
    EXPECT_EQ(wrongPixels(shot, k, true), 0) << "pixels of the " << k << "x cell not their cell pixel's colour";
    const int left = 160 - kSide * k / 2, top = 240 - kSide * k / 2;
    const int right = left + kSide * k, bottom = top + kSide * k;
    // The triple frame as at 1x: white, black, white at each side.
    for (int x : {left - 2, left, right - 2, right}) EXPECT_EQ(shot.rgb(x, 240), 0xFFFFFFu) << k << "x, x " << x;
    for (int x : {left - 1, right - 1, left - 3, right + 1}) EXPECT_EQ(shot.rgb(x, 240), 0u) << k << "x, x " << x;
    for (int y : {top - 2, top, bottom - 2, bottom}) EXPECT_EQ(shot.rgb(160, y), 0xFFFFFFu) << k << "x, y " << y;
  }
  ASSERT_EQ(r.states.back()["zoom"], 4);
  ASSERT_EQ(r.states.back()["noOutline"], 1);
  const Pixels bare = readPngFile(dir.file("bare.png"));
  EXPECT_EQ(wrongPixels(bare, 4, false), 0) << "pixels of the bare 4x cell not their cell pixel's colour";
  EXPECT_EQ(bare.rgb(160 - 33, 240), 0u) << "no frame";
  EXPECT_EQ(bare.rgb(128, 208), pixelColour(0, 0)) << "the first pixel's block begins at (128, 208)";
  EXPECT_EQ(bare.rgb(191, 271), pixelColour(15, 15)) << "the last pixel's block ends at (191, 271)";
}

TEST(PlaybackView, ACellWhoseDoubleDoesNotFitStaysAtItsOwnSize) {
  TempDir dir;
  writePng(dir.file("sheet.png"), solidPixels(200, 200, 0xFF2060A0));
  ReplayResult r = runReplay(toPlayback("sheet.png", 200, 200, 1, 1, {1}) + kOverCell + "wheel 1\nframe\n" +
                                 "tap plus\nstate\nshot big.png\n",
                             dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.states[0]["zoom"], 1);
  const Pixels shot = readPngFile(dir.file("big.png"));
  EXPECT_EQ(shot.rgb(100, 200), 0x2060A0u);
  EXPECT_EQ(shot.rgb(58, 200), 0xFFFFFFu) << "the frame where the cell at its own size ends";
  EXPECT_EQ(shot.rgb(57, 200), 0u);
}

// Four 50 x 50 cells side by side, each its own colour, played in order.
constexpr std::uint32_t kColours[] = {0x802010, 0x108040, 0x3020A0, 0x909020};

struct FourCells {
  TempDir dir;
  FourCells() {
    Pixels sheet = solidPixels(200, 50, 0);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 200; ++x) sheet.argb[y * 200 + x] = 0xFF000000u | kColours[x / 50];
    writePng(dir.file("sheet.png"), sheet);
  }
  static std::string playing() { return toPlayback("sheet.png", 200, 50, 4, 1, {1, 2, 3, 4}); }
};

const std::string kLoop = click(480, 277);
const std::string kPlay = click(403, 405);

struct PauseStep {
  const char* what;
  std::string script;
  int paused, shownEntry, playState;
};

TEST(PlaybackView, SpacePausesOnTheCellShownAndTheArrowsAndHomeStepThroughTheOrder) {
  FourCells d;
  // 30 ticks a cell: after the play click's frame and 44 more the second entry shows.
  const std::vector<PauseStep> steps = {
      {"space while stopped does nothing", "tap space\n", 0, 0, 0},
      {"playing once", kPlay + "frame 44\n", 0, 1, 2},
      {"space pauses", "tap space\n", 1, 1, 2},
      {"the ticks stand still", "frame 100\n", 1, 1, 2},
      {"right", "tap right\n", 1, 2, 2},
      {"right again", "tap right\n", 1, 3, 2},
      {"right wraps to the first", "tap right\n", 1, 0, 2},
      {"left wraps to the last", "tap left\n", 1, 3, 2},
      {"left", "tap left\n", 1, 2, 2},
      {"home", "tap home\n", 1, 0, 2},
      {"left from the first", "tap left\n", 1, 3, 2},
      {"the loop switch keeps the pause", kLoop, 1, 3, 3},
      {"the loop switch again", kLoop, 1, 3, 2},
      {"space resumes on the entry shown", "tap space\n", 0, 3, 2},
      {"the run ends after the last cell's time", "frame 30\n", 0, 0, 0},
      {"play again", kPlay + "frame 60\n", 0, 2, 2},
      {"paused", "tap space\ntap left\n", 1, 1, 2},
      {"play while paused plays on from there, looping", kPlay, 0, 1, 3},
      {"on to the next entry", "frame 31\n", 0, 2, 3},
  };
  std::string script = FourCells::playing();
  for (size_t i = 0; i < steps.size(); ++i) {
    script += steps[i].script + "state\nshot s" + std::to_string(i) + ".png\n";
  }
  ReplayResult r = runReplay(script, d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const PauseStep& s = steps[i];
    EXPECT_EQ(r.states[i]["paused"], s.paused) << s.what;
    EXPECT_EQ(r.states[i]["shownEntry"], s.shownEntry) << s.what;
    EXPECT_EQ(r.states[i]["playState"], s.playState) << s.what;
    const Pixels shot = readPngFile(d.dir.file("s" + std::to_string(i) + ".png"));
    EXPECT_EQ(shot.rgb(160, 240), kColours[s.shownEntry]) << s.what << ": the cell on screen";
  }
}

// The ink of the paused line: the rows below the cell's frame, over the left half.
struct Ink {
  int left = 640, right = -1, rows = 0;
};
Ink inkBelow(const Pixels& shot, int top, int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    bool any = false;
    for (int x = 0; x < 320; ++x) {
      if (shot.rgb(x, y) != 0xFFFFFFu) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      any = true;
    }
    ink.rows += any;
  }
  return ink;
}

TEST(PlaybackView, WhilePausedALineUnderTheCellNamesTheEntryAndTheCell) {
  FourCells d;
  // The cell's frame ends on row 265 at 1x and on row 290 at 2x; the line stands 4 below.
  ReplayResult r = runReplay(FourCells::playing() + kLoop + kPlay + "frame 40\nshot playing.png\ntap space\n" +
                                 "tap right\nshot paused.png\n" + kOverCell + "wheel 1\nframe\nshot zoomed.png\n" +
                                 "tap space\nshot resumed.png\n",
                             d.dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(inkBelow(readPngFile(d.dir.file("playing.png")), 267, 392).rows, 0) << "no line while playing";
  EXPECT_EQ(inkBelow(readPngFile(d.dir.file("resumed.png")), 292, 392).rows, 0) << "no line once resumed";
  const Ink paused = inkBelow(readPngFile(d.dir.file("paused.png")), 267, 392);
  EXPECT_GT(paused.rows, 5) << "the line under the cell";
  EXPECT_LE(std::abs((paused.left + paused.right) / 2 - 160), 5) << "centred under the cell";
  // The line is "3 / 4  (3,1)": as wide as the kit draws that text, less the
  // blank at the sides of its first and last glyphs.
  HeadlessProgram program;
  const int width = kitTextWidth("3 / 4  (3,1)", 12);
  EXPECT_NEAR(paused.right - paused.left + 1, width, 6);
  const Ink zoomed = inkBelow(readPngFile(d.dir.file("zoomed.png")), 292, 392);
  EXPECT_EQ(zoomed.rows, paused.rows) << "the line moves down with the zoomed cell";
}

// The speed line: between the speed heading and the knob, centred in the panel.
constexpr int kPanelLeft = 326, kPanelRight = 635;
constexpr int kLineTop = 198, kLineBottom = 218;

// The ink of the rows [kLineTop, kLineBottom) inside the panel, cropped to
// its bounding box, as a string of rows.
std::string inkPicture(const Pixels& p, int& left) {
  int l = 640, r = -1, t = 480, b = -1;
  for (int y = kLineTop; y < kLineBottom; ++y)
    for (int x = kPanelLeft + 1; x < kPanelRight; ++x)
      if (p.rgb(x, y) != 0) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  std::string picture;
  for (int y = t; y <= b; ++y) {
    for (int x = l; x <= r; ++x) picture += p.rgb(x, y) != 0 ? '#' : '.';
    picture += '\n';
  }
  left = l;
  return picture;
}

// The text as the kit draws it by itself on a cleared surface.
std::string drawnAlone(const std::string& utf8, int& left) {
  std::string bytes;
  EXPECT_TRUE(utf8ToCp932(utf8, bytes));
  kitClearScreen();
  kitDrawText(kPanelLeft + 10, kLineTop + 2, bytes.c_str(), 0xFFFFFF);
  Pixels p = solidPixels(640, 480, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) p.argb[y * 640 + x] = backBufferPixel(x, y);
  return inkPicture(p, left);
}

struct SpeedPlace {
  int knobX;  // the knob dragged from 480 (sliderLeft + 90) to here
  const char* japanese;
  const char* english;
};

TEST(PlaybackView, TheSpeedLineSaysTheFramesPerCellAndWhatTheyMeanInBothLanguages) {
  const SpeedPlace places[] = {
      {480, "30 フレーム = 500 ms (2 コマ/秒)", "30 frames = 500 ms (2 a second)"},
      {390, "60 フレーム = 1000 ms (1 コマ/秒)", "60 frames = 1000 ms (1 a second)"},
      {435, "45 フレーム = 750 ms (1.3 コマ/秒)", "45 frames = 750 ms (1.3 a second)"},
      {550, "7 フレーム = 117 ms (8.6 コマ/秒)", "7 frames = 117 ms (8.6 a second)"},
      {569, "1 フレーム = 17 ms (60 コマ/秒)", "1 frame = 17 ms (60 a second)"},
  };
  for (const char* language : {"ja", "en"}) {
    FourCells d;
    std::string script = FourCells::playing();
    // The knob dragged from the middle to each place, and back.
    for (const SpeedPlace& place : places) {
      const std::string to = std::to_string(place.knobX);
      script += "move 480 240\npress left\nframe\nmove " + to + " 240\nframe\nrelease left\nframe\nstate\n" +
                "shot k" + to + ".png\npress left\nframe\nmove 480 240\nframe\nrelease left\nframe\n";
    }
    ReplayResult r = runReplayWith({"--lang", language}, script, d.dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    HeadlessProgram program;
    for (size_t i = 0; i < std::size(places); ++i) {
      const SpeedPlace& place = places[i];
      const std::string expected = std::string(language) == "ja" ? place.japanese : place.english;
      ASSERT_EQ(r.states[i]["sliderX"], place.knobX) << expected;
      int shownLeft = 0, aloneLeft = 0;
      const std::string shown = inkPicture(readPngFile(d.dir.file("k" + std::to_string(place.knobX) + ".png")), shownLeft);
      const std::string alone = drawnAlone(expected, aloneLeft);
      EXPECT_EQ(shown, alone) << language << ": not the line \"" << expected << "\"";
      const int width = static_cast<int>(alone.find('\n'));
      const int middle = kPanelLeft + (kPanelRight - kPanelLeft) / 2;
      EXPECT_LE(std::abs(shownLeft + width / 2 - middle), 2) << expected << ": centred in the panel";
    }
  }
}

// With ping-pong or holds the speed line says the whole loop's length instead
// of the cells a second: four entries at 30 frames a cell there and back are
// 6 x 30 ticks, 3.0 s; the first entry held x2 adds 30 ticks, and forward
// alone that is 5 x 30 ticks, 2.5 s.
TEST(PlaybackView, TheSpeedLineSaysTheWholeLoopOnceHoldsOrPingPongAreUsed) {
  struct Line {
    const char* japanese;
    const char* english;
  };
  const Line lines[] = {
      {"30 フレーム = 500 ms ・ 1周 3.0 s", "30 frames = 500 ms, loop 3.0 s"},
      {"30 フレーム = 500 ms ・ 1周 3.5 s", "30 frames = 500 ms, loop 3.5 s"},
      {"30 フレーム = 500 ms ・ 1周 2.5 s", "30 frames = 500 ms, loop 2.5 s"},
  };
  for (const char* language : {"ja", "en"}) {
    FourCells d;
    const std::string script = FourCells::playing() + "tap p\nshot l0.png\n" + kPlay +
                               "tap space\ntap home\ntap up\nshot l1.png\ntap p\nshot l2.png\n";
    ReplayResult r = runReplayWith({"--lang", language}, script, d.dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    HeadlessProgram program;
    for (size_t i = 0; i < std::size(lines); ++i) {
      const std::string expected = std::string(language) == "ja" ? lines[i].japanese : lines[i].english;
      int shownLeft = 0, aloneLeft = 0;
      const std::string shown = inkPicture(readPngFile(d.dir.file("l" + std::to_string(i) + ".png")), shownLeft);
      EXPECT_EQ(shown, drawnAlone(expected, aloneLeft)) << language << ": not the line \"" << expected << "\"";
    }
  }
}

}  // namespace
