// Taking a sheet in: drops on DropScreen, the checks of the name and the
// content, the sheet record, the view rectangle and how ConfirmScreen shows
// the sheet. Everything is driven through `kavrin --replay`.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/byte_writer.h"
#include "support/jpeg_maker.h"
#include "support/test_support.h"

namespace {

// Colours read from a screenshot are compared as 0xRRGGBB without alpha, unlike the 0xAARRGGBB
// values the fixtures are painted with.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

// Half-width characters are 9 px wide in the default font, full-width 17 px.
constexpr int kFull = 17;

// Where a text of the given width starts when centred over the window.
int centredX(int width) { return 320 - width / 2; }

// The window's lines of DropScreen: y and width of each text.
struct Line {
  int y;
  int width;
};
// Twenty full-width characters make 340 px, so the centred heading starts at x = 320 - 170 = 150.
// It shares y 230 with two other texts, which expectLineDrawn can tell apart by their width.
constexpr Line kHeading{230, 20 * kFull};     // アニメーション画像を一つ挿入してください
constexpr Line kOneImage{230, 9 * kFull};     // 画像は一つまでです
constexpr Line kNotImage{230, 17 * kFull};    // 画像ファイルと認識できませんでした
constexpr Line kInsertAgain{120, 15 * kFull}; // 再度画像を一つ挿入してください
constexpr Line kRename{140, 22 * kFull};      // 画像ファイル名を半角英数字にしてみてください

// Pixels in [x0, x1) x [y0, y1) that differ from the background colour.
struct Ink {
  // With no ink, minX stays far right of the window and maxX at -1, so the count has to be checked
  // before either is used.
  int count = 0;
  int minX = 1 << 20;
  int maxX = -1;
};
Ink inkIn(const Pixels& shot, int x0, int y0, int x1, int y1, std::uint32_t background) {
  Ink ink;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // The comparison is exact: a pixel one level off the background already counts as ink, as do
      // the soft edges of smoothed glyphs.
      if (shot.rgb(x, y) == background) continue;
      ++ink.count;
      if (x < ink.minX) ink.minX = x;
      if (x > ink.maxX) ink.maxX = x;
    }
  }
  return ink;
}

// A text line must be drawn in its band, starting in its first character cell
// and ending in its last one.
void expectLineDrawn(const Pixels& shot, const Line& line, const char* what) {
  // The band spans the whole window width and is compared with black. Anything else drawn in these
  // 17 rows would move the extents, and a light background would count as ink throughout.
  Ink ink = inkIn(shot, 0, line.y, 640, line.y + 17, kBlack);
  int left = centredX(line.width);
  // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on with
  // its next check.
  ASSERT_GT(ink.count, 0) << what << " not drawn at y " << line.y;
  // Glyphs rarely fill their cell, so each end may lie anywhere within one character. For the
  // heading the ink has to start in 150 to 166 and end in 473 to 489, which a text one full-width
  // character shorter or longer does not meet at both ends.
  EXPECT_GE(ink.minX, left) << what;
  EXPECT_LT(ink.minX, left + kFull) << what;
  EXPECT_LT(ink.maxX, left + line.width) << what;
  EXPECT_GE(ink.maxX, left + line.width - kFull) << what;
}

// Like expectLineDrawn, this takes black as the background, so it suits screenshots in which the
// light background has not been switched on.
void expectBandEmpty(const Pixels& shot, int y, const char* what) {
  EXPECT_EQ(inkIn(shot, 0, y, 640, y + 17, kBlack).count, 0) << what << " drawn at y " << y;
}

// The sheet drawn stretched or natural depends on the size, so the fixtures
// are plain coloured rectangles.
std::string pngOf(const TempDir& dir, const std::string& name, int width, int height,
                  std::uint32_t argb = 0xFFC83228) {
  // The default colour is opaque and neither black nor white, so the sheet stands out from both
  // backgrounds and from the frame. Folders within the name must exist before the call.
  writePng(dir.file(name), solidPixels(width, height, argb));
  return name;
}

// Mouse parked away from every button; one drop; one frame to take it.
std::string dropScript(const std::string& names) { return "move 600 470\ndrop " + names + "\nframe\n"; }

// --- little-endian and chunk helpers for hand-made files -------------------------

void putBig32(std::string& s, std::size_t offset, std::uint32_t v) {
  // The most significant byte goes first, as PNG stores its numbers: 20000 is 0x4E20 and becomes
  // 00 00 4E 20. The bytes are overwritten in place, so the string must already reach offset + 4.
  for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// This is the CRC-32 that PNG chunks carry, worked out bit by bit with the reflected polynomial,
// starting from all ones and inverted at the end.
std::uint32_t crc32Of(const std::string& bytes, std::size_t from, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    // Subtracting the low bit from zero gives a mask of all ones when the bit is set and zero
    // otherwise, so the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A valid PNG whose IHDR is rewritten to claim another size (CRC kept valid).
std::string pngClaiming(const TempDir& dir, std::uint32_t width, std::uint32_t height) {
  // The small picture is written to the folder only to obtain real PNG bytes; the changed copy is
  // returned and the file stays as it was.
  writePng(dir.file("small.png"), solidPixels(8, 8, 0xFF00FF00));
  std::string bytes = readFile(dir.file("small.png"));
  // After the 8-byte signature and the 4-byte length, the chunk type stands at 12, the width at 16
  // and the height at 20.
  putBig32(bytes, 16, width);
  putBig32(bytes, 20, height);
  // The checksum covers the type and the 13 data bytes, 17 from offset 12, and is stored right
  // behind them at 29. It has to be worked out after both sizes are in place, or the reader could
  // refuse the file for its CRC instead of its size.
  putBig32(bytes, 29, crc32Of(bytes, 12, 17));
  return bytes;
}

// The ARGB layout: "BGRA", the channel depth as four bytes of that value,
// width, height, then the pixels.
std::string argbHeader(unsigned char depth, std::int32_t width, std::int32_t height) {
  // The sizes are signed so that a test can claim negative ones; the casts keep the bits, and -4
  // is stored as 0xFFFFFFFC. The header is 16 bytes long.
  std::string s = "BGRA";
  s.append(4, static_cast<char>(depth));
  put32(s, static_cast<std::uint32_t>(width));
  put32(s, static_cast<std::uint32_t>(height));
  return s;
}

// A file header of 14 bytes and an info header of 40 put the first pixel at offset 54. The pixels
// are left to the caller, and a negative height means that rows are stored from the top.
std::string bmpHeader(std::int32_t width, std::int32_t height) {
  std::string s = "BM";
  put32(s, 54);  // file size (a lie, as in the field)
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, static_cast<std::uint32_t>(width));
  put32(s, static_cast<std::uint32_t>(height));
  put16(s, 1);
  put16(s, 24);
  // Six zero fields end the header; the first of them is the compression, where zero means plain
  // pixels.
  for (int i = 0; i < 6; ++i) put32(s, 0);
  return s;
}

// The magic and a 124-byte header describe a 64 x 64 picture of 32 bits per pixel, and nothing
// follows them. DDS stores the height before the width. ddsPicture builds the same header with its
// pixels behind it.
std::string ddsHeaderOnly() {
  std::string s = "DDS ";
  put32(s, 124);
  put32(s, 0x1007);  // caps, height, width, pixel format
  put32(s, 64);      // height
  put32(s, 64);      // width
  put32(s, 256);     // pitch
  put32(s, 0);
  put32(s, 0);
  for (int i = 0; i < 11; ++i) put32(s, 0);
  put32(s, 32);    // pixel format size
  put32(s, 0x41);  // RGB with alpha
  put32(s, 0);
  put32(s, 32);
  put32(s, 0x00FF0000);
  put32(s, 0x0000FF00);
  put32(s, 0x000000FF);
  put32(s, 0xFF000000);
  put32(s, 0x1000);
  for (int i = 0; i < 4; ++i) put32(s, 0);
  return s;
}

// A refusal is an ordinary outcome: the program still exits with 0, stays on screen 0 and reports
// subState 2 without a sheet. The last recorded state is looked at, so a script may take several
// and have the final one judged.
void expectRefused(const ReplayResult& r, const std::string& what) {
  ASSERT_EQ(r.exitCode, 0) << what << "\n" << r.stderrText;
  ASSERT_FALSE(r.states.empty()) << what;
  const auto& s = r.states.back();
  EXPECT_EQ(s["screen"], 0) << what;
  EXPECT_EQ(s["subState"], 2) << what;
  EXPECT_TRUE(s["sheet"].is_null()) << what;
}

// --- names and extensions -----------------------------------------------------------

TEST(IntakeDrop, NameAndContentDecideTogether) {
  struct Case {
    const char* name;
    bool pngContent;
    bool accepted;
  };
  // With valid PNG bytes under most names, those refusals can come from the name alone. The last
  // case turns it round: a good name over content that is no image.
  const Case cases[] = {
      {"x.bmp", true, true},         // the content decides the format, the name only the extension
      {"run.left.png", true, true},  // the last '.' starts the extension
      {"a.argb", true, true},
      {"a.PNG", true, false},
      {"a.jpeg", true, false},
      {"a.gif", true, false},
      {"noextension", true, false},
      {"a.png.txt", true, false},
      {"a.png", false, false},  // a text file under an image name
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.pngContent) {
      pngOf(dir, c.name, 20, 10);
    } else {
      writeFile(dir.file(c.name), "this is not an image, only some text\n");
    }
    // dropScript ends with the frame that takes the drop, so the state and the screenshot both
    // show its outcome.
    ReplayResult r = runReplay(dropScript(c.name) + "state\nshot s.png\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    const auto& s = r.states[0];
    if (c.accepted) {
      EXPECT_EQ(s["screen"], 1) << c.name;
      ASSERT_FALSE(s["sheet"].is_null()) << c.name;
      EXPECT_EQ(s["sheet"]["name"], c.name);
      EXPECT_EQ(s["sheet"]["sizeX"], 20) << c.name;
      EXPECT_EQ(s["sheet"]["sizeY"], 10) << c.name;
      // Once a sheet is held, further drops are turned away until it is given up.
      EXPECT_EQ(s["dropsAccepted"], false) << c.name;
      continue;
    }
    expectRefused(r, c.name);
    EXPECT_EQ(s["dropsAccepted"], true) << c.name << ": a refusal keeps drops accepted";
    Pixels shot = readPngFile(dir.file("s.png"));
    // The line checks know the text but not the file, so the trace adds the file name to their
    // failures.
    SCOPED_TRACE(c.name);
    expectLineDrawn(shot, kInsertAgain, "再度画像を一つ挿入してください");
    expectLineDrawn(shot, kRename, "画像ファイル名を半角英数字にしてみてください");
    expectLineDrawn(shot, kNotImage, "画像ファイルと認識できませんでした");
  }
}

TEST(IntakeDrop, WaitingScreenShowsOnlyTheHeading) {
  TempDir dir;
  // Nothing is dropped here; this is the picture that the tests returning to DropScreen expect to
  // find again.
  ReplayResult r = runReplay("move 600 470\nframe\nshot s.png\nstate\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.states[0]["subState"], 0);
  EXPECT_EQ(r.states[0]["dropsAccepted"], true);
  Pixels shot = readPngFile(dir.file("s.png"));
  expectLineDrawn(shot, kHeading, "heading");
  // After a refusal or a double drop these bands hold text, so their emptiness shows that the
  // screen is in its first state.
  expectBandEmpty(shot, kInsertAgain.y, "second line");
  expectBandEmpty(shot, kRename.y, "third line");
}

TEST(IntakeDrop, TwoFilesAtOnceAreBothForgottenAndTheNextDropWorks) {
  TempDir dir;
  pngOf(dir, "a.png", 20, 10);
  pngOf(dir, "b.png", 30, 12);
  // The three states are taken right after the double drop, three idle frames later, and after a
  // single drop. The middle one would show a sheet if one of the two files had been kept waiting.
  ReplayResult r = runReplay(dropScript("a.png b.png") +
                                 "state\nshot two.png\n"
                                 "frame 3\nstate\n"
                                 "drop b.png\nframe\nstate\n",
                             dir.path);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["screen"], 0);
  EXPECT_EQ(r.states[0]["subState"], 1);
  EXPECT_TRUE(r.states[0]["sheet"].is_null());
  // Nothing of the double drop is taken later either.
  EXPECT_EQ(r.states[1]["screen"], 0);
  EXPECT_EQ(r.states[1]["subState"], 1);
  EXPECT_TRUE(r.states[1]["sheet"].is_null());
  EXPECT_EQ(r.states[2]["screen"], 1);
  EXPECT_EQ(r.states[2]["sheet"]["name"], "b.png");

  Pixels shot = readPngFile(dir.file("two.png"));
  // The double drop has a message of its own in the band at y 230. The rename hint is absent
  // because the names were not the trouble.
  expectLineDrawn(shot, kInsertAgain, "再度画像を一つ挿入してください");
  expectLineDrawn(shot, kOneImage, "画像は一つまでです");
  expectBandEmpty(shot, kRename.y, "the rename hint");
}

TEST(IntakeDrop, RefusedThenAcceptedDrop) {
  TempDir dir;
  pngOf(dir, "good.png", 20, 10);
  // Both files hold the same valid picture, so the capital letters of the extension are what gets
  // this one refused.
  pngOf(dir, "bad.PNG", 20, 10);
  ReplayResult r = runReplay(dropScript("bad.PNG") + "state\ndrop good.png\nframe\nstate\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["subState"], 2);
  EXPECT_EQ(r.states[1]["screen"], 1);
  EXPECT_EQ(r.states[1]["sheet"]["name"], "good.png");
}

TEST(IntakeDrop, PathsThatAreNoReadableFileAreRefused) {
  TempDir dir;
  // Both paths end in an accepted extension, so the refusal has to come from trying to read them:
  // one is a folder, the other does not exist.
  std::filesystem::create_directories(dir.path / "folder.png");
  for (const char* path : {"folder.png", "missing.png"}) {
    ReplayResult r = runReplay(dropScript(path) + "state\n", dir.path);
    expectRefused(r, path);
  }
}

TEST(IntakeDrop, PathsInFoldersAndAbsolutePathsGiveTheFileName) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "sub" / "deeper");
  pngOf(dir, "sub/deeper/pic.png", 20, 10);
  const std::string absolute = dir.file("sub/deeper/pic.png");
  // A long folder path: well beyond the 260 bytes of old path buffers.
  std::filesystem::path deep = dir.path;
  // Fourteen folders of 200 letters with their separators add 14 * 201 = 2814 bytes. Each single
  // name stays below the usual limit of 255 bytes and the whole path below the 4096 of Linux.
  for (int i = 0; i < 14; ++i) deep /= std::string(200, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  writePng((deep / "pic.png").string(), solidPixels(20, 10, 0xFF102030));
  const std::string paths[] = {"sub/deeper/pic.png", absolute, (deep / "pic.png").string()};
  for (const std::string& path : paths) {
    ReplayResult r = runReplay(dropScript(path) + "state\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << path;
    ASSERT_EQ(r.states.size(), 1u);
    EXPECT_EQ(r.states[0]["screen"], 1) << path;
    ASSERT_FALSE(r.states[0]["sheet"].is_null()) << path;
    // Whatever the path, the record keeps the part after the last separator.
    EXPECT_EQ(r.states[0]["sheet"]["name"], "pic.png") << path;
  }
}

// The name is held in cp932 in at most 99 bytes; a name that cp932 cannot
// write or that needs more is refused like an unreadable file.
TEST(IntakeDrop, NameLimitsCountCp932Bytes) {
  // The character takes three bytes in UTF-8 but two in cp932, so 47 and 48 of them lie on either
  // side of the limit once the ending is added. Counting UTF-8 bytes would refuse both names.
  std::string hiragana47, hiragana48;
  for (int i = 0; i < 47; ++i) hiragana47 += "あ";
  hiragana48 = hiragana47 + "あ";
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {std::string(95, 'a') + ".png", true},   // 99 bytes
      {std::string(96, 'a') + ".png", false},  // 100 bytes
      {hiragana47 + "a.png", true},            // 94 + 5 = 99 bytes in cp932, 146 in UTF-8
      {hiragana48 + ".png", false},            // 96 + 4 = 100 bytes in cp932
      {"ソース表.png", true},                  // cp932 second bytes 0x5C are no separators
      {"日本語の名前.png", true},
      {"\xC3\xA9t\xC3\xA9.png", false},  // é has no cp932 form
      {"\xF0\x9F\x98\x80.png", false},   // nor has an emoji
  };
  for (const Case& c : cases) {
    TempDir dir;
    pngOf(dir, c.name, 20, 10);
    ReplayResult r = runReplay(dropScript(c.name) + "state\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u) << c.name;
    if (c.accepted) {
      EXPECT_EQ(r.states[0]["screen"], 1) << c.name;
      ASSERT_FALSE(r.states[0]["sheet"].is_null()) << c.name;
      // The reported name is compared with the UTF-8 name that was dropped, so it has to survive
      // the way into cp932 and back unchanged.
      EXPECT_EQ(r.states[0]["sheet"]["name"], c.name);
    } else {
      expectRefused(r, c.name);
    }
  }
}

// --- ConfirmScreen ------------------------------------------------------------------

TEST(IntakeConfirm, NoDiscardsTheSheetAndTheSameFileCanComeAgain) {
  TempDir dir;
  pngOf(dir, "a.png", 20, 10);
  // "いいえ" at (360, 380): box (351, 377)-(420, 397).
  ReplayResult r = runReplay(dropScript("a.png") +
                                 "frame\n"
                                 "click 380 385\n"
                                 "state\n"
                                 "move 600 470\nframe\nshot back.png\n"
                                 "drop a.png\nframe\nstate\n",
                             dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 2u);
  // Going back leads to the waiting state 0, not to one of the two states with a message, and the
  // same file is then accepted a second time.
  EXPECT_EQ(r.states[0]["screen"], 0);
  EXPECT_EQ(r.states[0]["subState"], 0);
  EXPECT_TRUE(r.states[0]["sheet"].is_null());
  EXPECT_EQ(r.states[1]["screen"], 1);
  EXPECT_EQ(r.states[1]["sheet"]["name"], "a.png");
  Pixels shot = readPngFile(dir.file("back.png"));
  expectLineDrawn(shot, kHeading, "heading");
  expectBandEmpty(shot, kInsertAgain.y, "second line");
  expectBandEmpty(shot, kRename.y, "third line");
}

// The three lines at y 50, 70 and 90, each centred over the window.
TEST(IntakeConfirm, ShowsItsLinesAndButtons) {
  TempDir dir;
  pngOf(dir, "a.png", 20, 10);
  ReplayResult r = runReplay(dropScript("a.png") + "frame\nshot s.png\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  Pixels shot = readPngFile(dir.file("s.png"));
  for (int y : {50, 70, 90}) {
    Ink ink = inkIn(shot, 0, y, 640, y + 17, kBlack);
    ASSERT_GT(ink.count, 0) << "y " << y;
    // The middle of the ink may be up to 5 px off 320, since the blank space at the two ends of a
    // text need not be equal.
    EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 320.0, 5.0) << "y " << y;
  }
  // Outlined buttons: "はい" (241, 377)-(293, 397), "いいえ" (351, 377)-(420, 397),
  // the load button (167, 407)-(474, 427).
  const int boxes[][4] = {{241, 377, 293, 397}, {351, 377, 420, 397}, {167, 407, 474, 427}};
  // The right and bottom edges are exclusive: for the box (241, 377)-(293, 397) the outline is
  // white in column 292 and row 396, and column 293 and row 397 are background again. The sides
  // are probed 10 px down and the bottom 3 px in, away from the corners.
  for (const auto& b : boxes) {
    EXPECT_EQ(shot.rgb(b[0], b[1] + 10), kWhite) << b[0];
    EXPECT_EQ(shot.rgb(b[2] - 1, b[1] + 10), kWhite) << b[0];
    EXPECT_EQ(shot.rgb(b[2], b[1] + 10), kBlack) << b[0];
    EXPECT_EQ(shot.rgb(b[0] + 3, b[3] - 1), kWhite) << b[0];
    EXPECT_EQ(shot.rgb(b[0] + 3, b[3]), kBlack) << b[0];
  }
}

TEST(IntakeConfirm, LoadButtonLeadsToTheLoadScreen) {
  TempDir dir;
  pngOf(dir, "a.png", 20, 10);
  // The point (320, 415) lies inside the load button's box, (167, 407)-(474, 427).
  ReplayResult r = runReplay(dropScript("a.png") + "frame\nclick 320 415\nstate\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.states[0]["screen"], 7);
  EXPECT_EQ(r.states[0]["subState"], 0);
}

TEST(IntakeConfirm, DropsOnConfirmScreenAreNotTaken) {
  TempDir dir;
  pngOf(dir, "a.png", 20, 10);
  // The second picture has another size, so a sheet replaced by mistake would show in the size and
  // the view as well as in the name.
  pngOf(dir, "b.png", 40, 30);
  ReplayResult r = runReplay(dropScript("a.png") +
                                 "frame\n"
                                 "drop b.png\nframe 2\nstate\n"
                                 // Back on DropScreen the drop made meanwhile does not arrive.
                                 "click 380 385\nframe 2\nstate\n",
                             dir.path);
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0]["screen"], 1);
  EXPECT_EQ(r.states[0]["sheet"]["name"], "a.png");
  EXPECT_EQ(r.states[0]["sheet"]["sizeX"], 20);
  // A sheet 20 px wide starts at 320 - 10 = 310; the 40 px of b.png would have moved this to 300.
  EXPECT_EQ(r.states[0]["viewLeft"], 310);
  EXPECT_EQ(r.states[1]["screen"], 0);
  EXPECT_TRUE(r.states[1]["sheet"].is_null());
}

TEST(IntakeConfirm, YesLeadsToTheSplitSettings) {
  TempDir dir;
  pngOf(dir, "a.png", 20, 10);
  // "はい" at (250, 380): box (241, 377)-(293, 397).
  ReplayResult r = runReplay(dropScript("a.png") + "frame\nclick 260 385\nstate\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  // The click moves on to screen 2 in its first state, and the sheet has to be carried along.
  EXPECT_EQ(r.states[0]["screen"], 2);
  EXPECT_EQ(r.states[0]["subState"], 0);
  EXPECT_FALSE(r.states[0]["sheet"].is_null());
}

// Every row of the fitting rule, taken from the state after the drop.
TEST(IntakeView, FittedToTheSheetSize) {
  // A sheet that fits into 320 x 240 keeps its size: 33 x 17 starts at 320 - 16 = 304 and 240 - 8
  // = 232. A larger one is reduced in proportion and centred, with each edge cut to a whole pixel:
  // 330 x 250 is scaled by 0.96 to 316.8 px, which spans 161.6 to 478.4 and gives 161 and 478.
  struct Case {
    int width, height;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {33, 17, 304, 232, 337, 249},    {320, 240, 160, 120, 480, 360},  {640, 480, 160, 120, 480, 360},
      {321, 240, 160, 120, 480, 359},  {330, 250, 161, 120, 478, 360},  {1000, 100, 160, 224, 480, 256},
      {100, 1000, 308, 120, 332, 360}, {1, 1, 320, 240, 321, 241},
  };
  for (const Case& c : cases) {
    TempDir dir;
    pngOf(dir, "s.png", c.width, c.height);
    ReplayResult r = runReplay(dropScript("s.png") + "frame\nstate\n", dir.path);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.states.size(), 1u);
    const auto& s = r.states[0];
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(s["screen"], 1);
    // The extra frame after the drop lets ConfirmScreen run once before its subState and the view
    // are read.
    EXPECT_EQ(s["subState"], 2);
    EXPECT_EQ(s["viewLeft"], c.left);
    EXPECT_EQ(s["viewTop"], c.top);
    EXPECT_EQ(s["viewRight"], c.right);
    EXPECT_EQ(s["viewBottom"], c.bottom);
  }
}

TEST(IntakeSheet, PositionAndFlagDependOnAFullWindowSize) {
  // A sheet of exactly 640 x 480 is placed at (0, 0) with flag 1. If either side is one pixel
  // short, the position is that of the mouse at the drop and the flag is 0.
  struct Case {
    int width, height;
    int mouseX, mouseY;
    int x, y, flag;
  };
  const Case cases[] = {
      {640, 480, 123, 77, 0, 0, 1},
      {639, 480, 123, 77, 123, 77, 0},
      {640, 479, 123, 77, 123, 77, 0},
      {20, 10, 123, 77, 123, 77, 0},
      {20, 10, -30, 600, -30, 600, 0},  // the pointer outside the window, unclipped
  };
  for (const Case& c : cases) {
    TempDir dir;
    pngOf(dir, "s.png", c.width, c.height);
    // The script is written out because dropScript would move the mouse to its parking place, and
    // the pointer position is what this test reads back.
    ReplayResult r = runReplay("move " + std::to_string(c.mouseX) + " " + std::to_string(c.mouseY) +
                                   "\ndrop s.png\nframe\nstate\n",
                               dir.path);
    ASSERT_EQ(r.exitCode, 0);
    const auto& sheet = r.states[0]["sheet"];
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_FALSE(sheet.is_null());
    EXPECT_EQ(sheet["X"], c.x);
    EXPECT_EQ(sheet["Y"], c.y);
    EXPECT_EQ(sheet["flag"], c.flag);
  }
}

// --- how the sheet is shown ------------------------------------------------------------

// Three one-pixel rings around the view: foreground on the view's own edge,
// background one further out, foreground again outside that.
TEST(IntakeShow, TripleFrameRingsAroundTheView) {
  struct Case {
    int width, height;
    bool light;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {33, 17, false, 304, 232, 337, 249},
      {33, 17, true, 304, 232, 337, 249},
      {640, 480, false, 160, 120, 480, 360},
      {640, 480, true, 160, 120, 480, 360},
  };
  // The sheet colour differs from black and white, so a probe can tell the picture from a ring on
  // either background.
  constexpr std::uint32_t kSheet = 0xC83228;
  for (const Case& c : cases) {
    TempDir dir;
    pngOf(dir, "s.png", c.width, c.height, 0xFF000000 | kSheet);
    // The click at (20, 10) switches to the light background. It comes before the drop, while
    // DropScreen is still showing.
    std::string script = std::string(c.light ? "click 20 10\n" : "") + dropScript("s.png") + "frame\nshot s.png\n";
    ReplayResult r = runReplay(script, dir.path);
    ASSERT_EQ(r.exitCode, 0);
    Pixels shot = readPngFile(dir.file("s.png"));
    // The light background swaps the two colours, so the same probes serve both cases.
    const std::uint32_t fg = c.light ? kBlack : kWhite;
    const std::uint32_t bg = c.light ? kWhite : kBlack;
    const int mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
    struct Probe {
      const char* where;
      int x, y;
      std::uint32_t colour;
    };
    // The rings are not symmetric about the exclusive right and bottom edges. For the view from
    // 304 to 337 they lie at x = 304, 303 and 302 on the left and at 335, 336 and 337 on the
    // right, which leaves the sheet columns 305 to 334.
    const Probe probes[] = {
        {"left inside", c.left + 1, my, kSheet},   {"left ring 1", c.left, my, fg},
        {"left ring 2", c.left - 1, my, bg},       {"left ring 3", c.left - 2, my, fg},
        {"left outside", c.left - 3, my, bg},      {"right inside", c.right - 3, my, kSheet},
        {"right ring 1", c.right - 2, my, fg},     {"right ring 2", c.right - 1, my, bg},
        {"right ring 3", c.right, my, fg},         {"right outside", c.right + 1, my, bg},
        {"top inside", mx, c.top + 1, kSheet},     {"top ring 1", mx, c.top, fg},
        {"top ring 2", mx, c.top - 1, bg},         {"top ring 3", mx, c.top - 2, fg},
        {"top outside", mx, c.top - 3, bg},        {"bottom inside", mx, c.bottom - 3, kSheet},
        {"bottom ring 1", mx, c.bottom - 2, fg},   {"bottom ring 2", mx, c.bottom - 1, bg},
        {"bottom ring 3", mx, c.bottom, fg},       {"bottom outside", mx, c.bottom + 1, bg},
        {"corner ring 3", c.left - 2, c.top - 2, fg},
        {"corner ring 1", c.right - 2, c.bottom - 2, fg},
    };
    for (const Probe& p : probes) {
      EXPECT_EQ(shot.rgb(p.x, p.y), p.colour)
          << c.width << "x" << c.height << (c.light ? " light " : " dark ") << p.where << " at (" << p.x << ", "
          << p.y << ")";
    }
  }
}

TEST(IntakeShow, PureBlackPixelsLetTheBackgroundThrough) {
  TempDir dir;
  // Left half pure black, right half red, one near-black column between.
  Pixels sheet = solidPixels(40, 20, 0xFFFF0000);
  // Columns 0 to 19 become pure black and column 20 is one level above it in each channel; the
  // rest stays red.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) sheet.argb[y * 40 + x] = 0xFF000000;
    sheet.argb[y * 40 + 20] = 0xFF010101;
  }
  writePng(dir.file("s.png"), sheet);
  ReplayResult r = runReplay("click 20 10\n" + dropScript("s.png") + "frame\nshot s.png\nstate\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  // The light background has to be on for this test to mean anything: on black, a black pixel
  // looks the same whether it is drawn or left out.
  ASSERT_EQ(r.states[0]["lightBackground"], 1);
  // The view is (300, 230)-(340, 250).
  Pixels shot = readPngFile(dir.file("s.png"));
  // Starting 3 px inside the view and ending 3 px before its far edges keeps the frame rings out
  // of the comparison. Sheet column 20 lands at x = 300 + 20 = 320.
  for (int y = 233; y < 247; ++y) {
    for (int x = 303; x < 320; ++x) ASSERT_EQ(shot.rgb(x, y), kWhite) << x << "," << y;
    EXPECT_EQ(shot.rgb(320, y), 0x010101u) << "only pure black is transparent";
    for (int x = 321; x < 337; ++x) ASSERT_EQ(shot.rgb(x, y), 0xFF0000u) << x << "," << y;
  }
}

// The drop screen clears the back buffer after taking a drop, so the white
// fill of that one frame is lost; the next frame is white again.
TEST(IntakeShow, TheFrameThatTakesADropShowsOnBlack) {
  TempDir dir;
  pngOf(dir, "s.png", 20, 10);
  ReplayResult r = runReplay("click 20 10\n" + dropScript("s.png") + "shot taken.png\nframe\nshot next.png\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  // The point (320, 470) lies far below the small sheet and the texts, so it shows the bare
  // background.
  EXPECT_EQ(readPngFile(dir.file("taken.png")).rgb(320, 470), kBlack);
  EXPECT_EQ(readPngFile(dir.file("next.png")).rgb(320, 470), kWhite);
}

// --- content ------------------------------------------------------------------------

TEST(IntakeContent, ArgbFilesInBothDepths) {
  // 20 x 10: four quadrants of distinct colours, rows from the top; the top
  // right corner block is red with alpha 0 and is not drawn.
  const std::uint32_t quadrant[4] = {0x906030, 0x1F2E3D, 0xA0B0C0, 0x33CC66};  // TL, TR, BL, BR
  // This block keeps its red in the file, so a reader that ignored alpha would show red where the
  // black background is expected.
  auto clear = [](int x, int y) { return x >= 15 && y < 3; };
  // The two comparisons form the index, the lower half adding 2 and the right half adding 1: pixel
  // (12, 7) gives 3, the bottom right colour.
  auto colourAt = [&](int x, int y) { return clear(x, y) ? 0xFF0000u : quadrant[(y >= 5) * 2 + (x >= 10)]; };
  struct Case {
    int depth;
    int trailing;  // bytes after the pixels, which do not matter
  };
  // Both depths are tried with exactly the pixels needed, and the 8-bit form once more with seven
  // bytes left over.
  for (const Case& c : {Case{8, 0}, Case{16, 0}, Case{8, 7}}) {
    TempDir dir;
    std::string file = argbHeader(static_cast<unsigned char>(c.depth), 20, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::uint32_t colour = colourAt(x, y);
        // The channels are stored blue first and alpha last, the order the BGRA mark names.
        const unsigned char bgra[4] = {static_cast<unsigned char>(colour & 0xFF),
                                       static_cast<unsigned char>((colour >> 8) & 0xFF),
                                       static_cast<unsigned char>((colour >> 16) & 0xFF),
                                       static_cast<unsigned char>(clear(x, y) ? 0x00 : 0xFF)};
        for (unsigned char v : bgra) {
          // 16-bit channels: only the high byte counts; the low byte is noise.
          if (c.depth == 16) file.push_back(static_cast<char>(0x5A));
          file.push_back(static_cast<char>(v));
        }
      }
    }
    file.append(static_cast<size_t>(c.trailing), '\x11');
    writeFile(dir.file("s.argb"), file);
    const std::string what = std::to_string(c.depth) + "-bit ARGB, " + std::to_string(c.trailing) + " bytes more";
    ReplayResult r = runReplay(dropScript("s.argb") + "frame\nstate\nshot s.png\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto& s = r.states[0];
    ASSERT_FALSE(s["sheet"].is_null()) << what << ": refused";
    EXPECT_EQ(s["sheet"]["sizeX"], 20);
    EXPECT_EQ(s["sheet"]["sizeY"], 10);
    // Natural size at (310, 235); the frame covers the border pixels.
    Pixels shot = readPngFile(dir.file("s.png"));
    int wrong = 0;
    // The view is (310, 235)-(330, 245). Its inner ring covers sheet columns 0 and 18 and rows 0
    // and 8, which leaves columns 1 to 17 and rows 1 to 7 to compare.
    for (int y = 1; y < 8; ++y) {
      for (int x = 1; x < 18; ++x) {
        const std::uint32_t want = clear(x, y) ? kBlack : colourAt(x, y);
        // The count goes on after three mismatches but the messages stop, so a wholly wrong
        // picture does not flood the output.
        if (shot.rgb(310 + x, 235 + y) != want && ++wrong <= 3) {
          ADD_FAILURE() << what << " at sheet (" << x << ", " << y << "): " << std::hex << shot.rgb(310 + x, 235 + y)
                        << ", expected " << want;
        }
      }
    }
  }
}

// The same 20 x 10 picture in each format the kit reads, under names that
// do not always match the content: the content decides the reader.
std::uint32_t quadrantColour(int x, int y) {
  static const std::uint32_t quadrant[4] = {0x906030, 0x1F2E3D, 0xA0B0C0, 0x33CC66};  // TL, TR, BL, BR
  return quadrant[(y >= 5) * 2 + (x >= 10)];
}
// BMP, TGA and the DDS masks used here all put blue in the first byte. The JPEG encoder is fed red
// first and does not use this helper.
void putBgr(std::string& s, std::uint32_t rgb) {
  s.push_back(static_cast<char>(rgb & 0xFF));
  s.push_back(static_cast<char>((rgb >> 8) & 0xFF));
  s.push_back(static_cast<char>((rgb >> 16) & 0xFF));
}

std::string bmpPicture(bool topDown) {
  // The sign of the height tells the reader the row order, and the loop below has to store the
  // rows to match: row 9 first for a positive height, row 0 first for a negative one.
  std::string s = bmpHeader(20, topDown ? -10 : 10);
  for (int i = 0; i < 10; ++i) {
    const int y = topDown ? i : 9 - i;
    for (int x = 0; x < 20; ++x) putBgr(s, quadrantColour(x, y));  // 60 bytes: already a multiple of 4
  }
  return s;
}

std::string tgaPicture(bool topDown, bool rle) {
  std::string s;
  s.push_back(0);                      // no id
  s.push_back(0);                      // no colour map
  // Type 2 is plain true colour and type 10 the same with run-length packets. TGA has no signature
  // at its start, so these header fields are what a reader has to go by.
  s.push_back(static_cast<char>(rle ? 10 : 2));
  s.append(5, '\0');                   // no colour map entries
  put16(s, 0);
  put16(s, 0);
  put16(s, 20);
  put16(s, 10);
  s.push_back(24);
  // This bit places the origin at the top left; without it, the first stored row is the bottom
  // one.
  s.push_back(static_cast<char>(topDown ? 0x20 : 0x00));
  for (int i = 0; i < 10; ++i) {
    const int y = topDown ? i : 9 - i;
    if (rle) {
      // Two runs of ten pixels per row.
      for (int half = 0; half < 2; ++half) {
        // The high bit marks a run and the low seven bits hold its length less one, so 9 stands
        // for ten pixels. A single colour follows, taken from column 0 or 10.
        s.push_back(static_cast<char>(0x80 | 9));
        putBgr(s, quadrantColour(half * 10, y));
      }
    } else {
      for (int x = 0; x < 20; ++x) putBgr(s, quadrantColour(x, y));
    }
  }
  return s;
}

std::string ddsPicture() {
  std::string s = "DDS ";
  put32(s, 124);
  put32(s, 0x100F);  // caps, height, width, pitch, pixel format
  put32(s, 10);
  put32(s, 20);
  // A row takes 20 pixels * 4 bytes = 80 bytes.
  put32(s, 80);
  put32(s, 0);
  put32(s, 0);
  for (int i = 0; i < 11; ++i) put32(s, 0);
  put32(s, 32);
  put32(s, 0x41);
  put32(s, 0);
  put32(s, 32);
  // The masks for red, green, blue and alpha apply to a little-endian 32-bit pixel, so its bytes
  // run blue, green, red, alpha, just as the loop below writes them.
  put32(s, 0x00FF0000);
  put32(s, 0x0000FF00);
  put32(s, 0x000000FF);
  put32(s, 0xFF000000);
  put32(s, 0x1000);
  for (int i = 0; i < 4; ++i) put32(s, 0);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      putBgr(s, quadrantColour(x, y));
      s.push_back(static_cast<char>(0xFF));
    }
  }
  return s;
}

// The picture as a JPEG of the best quality, without chroma subsampling.
std::string jpegPicture() {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::uint32_t c = quadrantColour(x, y);
      // The encoder takes red, green and blue in this order, with 3 channels per pixel; the casts
      // keep the low byte of each shifted value.
      rgb.insert(rgb.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                             static_cast<unsigned char>(c)});
    }
  }
  // The highest quality and unreduced chroma keep the colours close enough for the small margin
  // used in the comparison.
  JpegOptions options;
  options.quality = 100;
  options.fullChroma = true;
  return encodeJpeg(rgb, 20, 10, 3, options);
}

bool closeTo(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    // The channels are subtracted as signed numbers, so a darker first colour gives a negative
    // difference instead of wrapping round. With a tolerance of 12, a difference of 12 passes and
    // 13 does not.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

TEST(IntakeContent, EachFormatIsReadByItsContent) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    bool lossy = false;
  };
  TempDir made;
  Pixels picture = solidPixels(20, 10, 0);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) picture.argb[y * 20 + x] = 0xFF000000 | quadrantColour(x, y);
  }
  // The PNG is made in a folder of its own and copied as bytes, so the folder of each case starts
  // out with just the file under test.
  writePng(made.file("p.png"), picture);
  const Case cases[] = {
      {"PNG", "a.png", readFile(made.file("p.png"))},
      {"PNG named .tga", "a.tga", readFile(made.file("p.png"))},
      {"BMP bottom-up", "a.bmp", bmpPicture(false)},
      {"BMP top-down", "a.bmp", bmpPicture(true)},
      {"BMP named .jpg", "a.jpg", bmpPicture(false)},
      {"TGA bottom-up", "a.tga", tgaPicture(false, false)},
      {"TGA top-down", "a.tga", tgaPicture(true, false)},
      {"TGA run-length", "a.tga", tgaPicture(false, true)},
      {"TGA named .png", "x.png", tgaPicture(false, false)},
      {"DDS 32-bit", "a.dds", ddsPicture()},
      {"DDS named .bmp", "a.bmp", ddsPicture()},
      {"JPEG", "a.jpg", jpegPicture(), true},
      {"JPEG named .png", "a.png", jpegPicture(), true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.file(c.name), c.bytes);
    ReplayResult r = runReplay(dropScript(c.name) + "frame\nstate\nshot s.png\n", dir.path);
    ASSERT_EQ(r.exitCode, 0) << c.what << r.stderrText;
    const auto& s = r.states[0];
    // A refused format is reported and skipped, so the formats after it are still tried.
    if (s["sheet"].is_null()) {
      ADD_FAILURE() << c.what << " (" << c.name << ") refused";
      continue;
    }
    EXPECT_EQ(s["sheet"]["sizeX"], 20) << c.what;
    EXPECT_EQ(s["sheet"]["sizeY"], 10) << c.what;
    Pixels shot = readPngFile(dir.file("s.png"));
    int wrong = 0;
    for (int y = 1; y < 8; ++y) {
      for (int x = 1; x < 18; ++x) {
        const std::uint32_t got = shot.rgb(310 + x, 235 + y);
        // A lossy picture is compared away from the quadrant edges, within a margin.
        const bool nearEdge = (x >= 8 && x < 12) || (y >= 3 && y < 7);
        // The lossless formats have to match exactly, right up to the edges between quadrants.
        const bool ok = c.lossy ? (nearEdge || closeTo(got, quadrantColour(x, y), 12)) : got == quadrantColour(x, y);
        if (!ok && ++wrong <= 3) {
          ADD_FAILURE() << c.what << " at sheet (" << x << ", " << y << "): " << std::hex << got << ", expected "
                        << quadrantColour(x, y);
        }
      }
    }
  }
}

// A reduced sheet is stretched over the whole view rectangle.
TEST(IntakeShow, ReducedSheetFillsTheView) {
  TempDir dir;
  Pixels sheet = solidPixels(640, 480, 0);
  for (int y = 0; y < 480; ++y) {
    // The large sheet borrows the four colours through one sample point per quadrant: (10, 5)
    // stands for the whole bottom right.
    for (int x = 0; x < 640; ++x) sheet.argb[y * 640 + x] = 0xFF000000 | quadrantColour(x >= 320 ? 10 : 0, y >= 240 ? 5 : 0);
  }
  writePng(dir.file("s.png"), sheet);
  ReplayResult r = runReplay(dropScript("s.png") + "frame\nshot s.png\n", dir.path);
  ASSERT_EQ(r.exitCode, 0);
  Pixels shot = readPngFile(dir.file("s.png"));
  // The view is (160, 120)-(480, 360); the halves meet at 320 and 240.
  int wrong = 0;
  // The sheet is halved exactly and each 2 x 2 block of it has one colour, so the result can be
  // compared without a margin. The ranges stop short of the inner ring at x = 160 and 478 and at y
  // = 120 and 358.
  for (int y = 121; y < 358; ++y) {
    for (int x = 161; x < 478; ++x) {
      const std::uint32_t want = quadrantColour(x >= 320 ? 10 : 0, y >= 240 ? 5 : 0);
      if (shot.rgb(x, y) != want && ++wrong <= 3) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << shot.rgb(x, y) << ", expected " << want;
      }
    }
  }
}

// Files that must be refused without harm, whatever their header claims.
TEST(IntakeContent, BrokenAndOversizedFilesAreRefused) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
  };
  TempDir made;
  writePng(made.file("whole.png"), solidPixels(64, 64, 0xFF336699));
  const std::string whole = readFile(made.file("whole.png"));
  // A 4 x 4 picture of this depth needs 64 bytes and gets 10.
  std::string argbShort = argbHeader(8, 4, 4) + std::string(10, '\x7F');
  // Two negative sides multiply to a positive 4 pixels, and the 16 bytes they need are all there.
  // A check of the product or the file length would let this through, so each side has to be
  // looked at.
  std::string argbBothNegative = argbHeader(8, -2, -2) + std::string(16, '\x7F');
  // The overflow cases are chosen to wrap to nothing: 65536 * 16384 * 4 and 32768 * 16384 * 8 are
  // both 2^32, which is 0 in 32 bits. A reader counting in 32 bits would take the bare header for
  // a complete file.
  const Case cases[] = {
      {"zero-byte file", "a.png", ""},
      {"truncated PNG", "a.png", whole.substr(0, whole.size() / 2)},
      {"PNG cut inside its header", "a.png", whole.substr(0, 20)},
      {"PNG claiming 20000 x 20000", "a.png", pngClaiming(made, 20000, 20000)},
      {"BMP claiming 30000 x 30000", "a.bmp", bmpHeader(30000, 30000) + std::string(64, '\0')},
      {"BMP with zero width", "a.bmp", bmpHeader(0, 4) + std::string(64, '\0')},
      {"ARGB 8-bit whose pixel count x 4 overflows 32 bits", "a.argb", argbHeader(8, 65536, 16384)},
      {"ARGB 8-bit 2^30 x 1", "a.argb", argbHeader(8, 1 << 30, 1) + std::string(64, '\0')},
      {"ARGB 16-bit whose pixel count x 8 overflows 32 bits", "a.argb", argbHeader(16, 32768, 16384)},
      {"ARGB of zero width", "a.argb", argbHeader(8, 0, 5)},
      {"ARGB of zero height", "a.argb", argbHeader(8, 5, 0) + std::string(16, '\0')},
      {"ARGB of negative width", "a.argb", argbHeader(8, -4, 4) + std::string(64, '\0')},
      {"ARGB of negative width and height", "a.argb", argbBothNegative},
      {"ARGB shorter than its pixels", "a.argb", argbShort},
      {"ARGB of depth 12", "a.argb", argbHeader(12, 2, 2) + std::string(32, '\0')},
      {"ARGB header only, cut", "a.argb", std::string("BGRA\x08\x08", 6)},
      {"DDS header only", "a.dds", ddsHeaderOnly()},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.file(c.name), c.bytes);
    // The state is taken again one frame later and expectRefused judges that one, so the refusal
    // has to last and the program has to be still running.
    ReplayResult r = runReplay(dropScript(c.name) + "state\nframe\nstate\n", dir.path);
    expectRefused(r, c.what);
  }
}

// A decodable image over 16384 pixels on a side is refused too.
TEST(IntakeContent, SideLimitOf16384Pixels) {
  struct Case {
    int width, height;
    bool accepted;
  };
  // The accepted sheet has 32768 pixels and the refused ones 16385, so it is the length of a side
  // that decides and not the area. Width and height are each tried one pixel over the limit.
  const Case cases[] = {{16384, 2, true}, {16385, 1, false}, {1, 16385, false}};
  for (const Case& c : cases) {
    TempDir dir;
    pngOf(dir, "s.png", c.width, c.height, 0xFF808080);
    ReplayResult r = runReplay(dropScript("s.png") + "state\n", dir.path);
    std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.accepted) {
      ASSERT_EQ(r.exitCode, 0) << what;
      EXPECT_EQ(r.states[0]["screen"], 1) << what;
      EXPECT_EQ(r.states[0]["sheet"]["sizeX"], c.width) << what;
    } else {
      expectRefused(r, what);
    }
  }
}

}  // namespace
