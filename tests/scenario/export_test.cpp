// `kavrin --export`: a saved setup or a given grid and order written as GIF,
// animated WebP, a PNG strip and a folder of PNG frames, read back with
// giflib, libwebp's demuxer and libpng; the look options; the errors.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/pixel_compare.h"
#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The sheet: 4 × 2 cells of 8 × 6 pixels, 32 × 12 in all. Each cell has its
// own colour with a diagonal of another, one fully transparent pixel at its
// top left and, in cell 1 only, a pixel of the key colour magenta.
constexpr int kCellW = 8, kCellH = 6, kCols = 4, kRows = 2;
constexpr int kSheetW = kCellW * kCols, kSheetH = kCellH * kRows;
constexpr std::uint32_t kMagenta = 0xFFFF00FF;
constexpr std::uint32_t kHalfRed = 0x80FF0000;  // red at alpha 128

// Builds the sheet in memory; the PNG and the expected frames both come from it, so a comparison
// starts from known pixel values. Cells count from 0 here, left to right and then down, while
// orders and cellOf count from 1.
Pixels makeSheet() {
  Pixels sheet = solidPixels(kSheetW, kSheetH, 0);
  for (int y = 0; y < kSheetH; ++y) {
    for (int x = 0; x < kSheetW; ++x) {
      // Integer division picks the row and column: pixel (9, 7) gives 7 / 6 * 4 + 9 / 8 = 5, which
      // is cell 6 in an order.
      const int cell = (y / kCellH) * kCols + x / kCellW;
      const int cx = x % kCellW, cy = y % kCellH;
      // The product stays within 24 bits for all eight cells (the last is 0x102030 * 8 =
      // 0x810180), so it never runs into the alpha byte set beside it.
      std::uint32_t colour = 0xFF000000 | static_cast<std::uint32_t>(0x102030 * (cell + 1));
      if (cx == cy) colour = 0xFF000000 | static_cast<std::uint32_t>(0xF0E0D0 - 0x101010 * cell);
      // Has to come after the diagonal, because (0, 0) lies on it and would otherwise end up
      // opaque.
      if (cx == 0 && cy == 0) colour = 0;  // fully transparent, stored as 0
      sheet.argb[y * kSheetW + x] = colour;
    }
  }
  // Neither magenta pixel is on the diagonal or at the top left, so they replace plain cell colour
  // and leave the other marks whole.
  sheet.argb[2 * kSheetW + 5] = kMagenta;  // cell 1, (5, 2)
  sheet.argb[4 * kSheetW + 1] = kMagenta;  // cell 1, (1, 4)
  return sheet;
}

// Cell n (from 1) cut from a sheet by hand.
Pixels cellOf(const Pixels& sheet, int n) {
  // Cuts with its own arithmetic, so that the expected frames don't depend on how the program
  // slices a sheet.
  Pixels cell = solidPixels(kCellW, kCellH, 0);
  // For n = 6, 5 % 4 * 8 gives left 8 and 5 / 4 * 6 gives top 6: second column, second row.
  const int left = (n - 1) % kCols * kCellW, top = (n - 1) / kCols * kCellH;
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x) cell.argb[y * kCellW + x] = sheet.at(left + x, top + y);
  return cell;
}

// --- reading the outputs with the formats' own libraries ---------------------

struct Animation {
  // Whole frames as displayed, not the partial images a file may store. The strip and folder
  // readers fill nothing else, since PNG files there carry no times or loop count.
  std::vector<Pixels> frames;
  std::vector<int> delays;  // in the format's unit: 1/100 s for GIF, ms for WebP
  int loopCount = -1;       // -1: none written
};

// Every frame as a viewer shows it: each image drawn over what the previous
// one's disposal left, its transparent index letting that through.
Animation readGif(const std::string& path) {
  Animation animation;
  int error = 0;
  // A file that can't be opened or read adds a failure and returns an animation without frames, so
  // the frame count check in expectFrames fails as well.
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
    return animation;
  }
  // Loads all images and their extension blocks into memory owned by gif, which is why the file
  // handle is closed only after the last frame is drawn.
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return animation;
  }
  // The canvas starts fully transparent; pixels that no image has painted stay 0 and compare equal
  // to the sheet's transparent ones.
  Pixels canvas = solidPixels(gif->SWidth, gif->SHeight, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // Stops one block early because the loop count sits in the data block after the NETSCAPE2.0
    // one, which is read as b + 1.
    for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = image.ExtensionBlocks[b];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
        // The count is 16 bits, low byte first, after a leading id byte: bytes 1, 1, 0 mean 1. The
        // value 0 stands for looping forever.
        animation.loopCount = data.Bytes[1] | data.Bytes[2] << 8;
      }
    }
    GraphicsControlBlock control{};
    // Zeroing the struct would make palette index 0 transparent. With this value set first, an
    // image without a graphics control block, for which the next call changes nothing, is drawn
    // opaque with delay 0.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const GifImageDesc& desc = image.ImageDesc;
    // An image's own palette takes precedence over the one shared by the file.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // Copied before drawing, since an image disposed with DISPOSE_PREVIOUS has to bring back
    // exactly this state.
    const Pixels before = canvas;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[y * desc.Width + x];
        // Skipping leaves the earlier pixel in place. A transparent index can't erase anything;
        // only the previous image's disposal can make a pixel transparent again.
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        // The image may cover just part of the canvas, so its offset is added and the row step is
        // the canvas width, not the image width.
        canvas.argb[(desc.Top + y) * canvas.width + desc.Left + x] =
            0xFF000000u | static_cast<std::uint32_t>(c.Red) << 16 | c.Green << 8 | c.Blue;
      }
    }
    // Recorded after drawing and before disposal, because disposal applies only once this frame's
    // time is over.
    animation.frames.push_back(canvas);
    animation.delays.push_back(control.DelayTime);
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      // Clears the image's own rectangle to transparent and leaves the rest of the canvas as it
      // was.
      for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x) canvas.argb[(desc.Top + y) * canvas.width + desc.Left + x] = 0;
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  DGifCloseFile(gif, &error);
  return animation;
}

// Unlike readGif, this needs no compositing of its own: the decoder hands out each frame already
// merged onto the full canvas.
Animation readWebp(const std::string& path) {
  Animation animation;
  // WebPData holds just a pointer and a size, so bytes has to live until the decoder is deleted.
  const std::string bytes = readFile(path);
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;  // little-endian 0xAARRGGBB
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) {
    ADD_FAILURE() << "libwebp cannot read " << path;
    return animation;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  animation.loopCount = static_cast<int>(info.loop_count);
  int shown = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int end = 0;
    // A decoding error ends the loop with fewer frames, which shows up in the callers' checks of
    // frame count or total time.
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &end)) break;
    Pixels frame = solidPixels(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), 0);
    // The buffer belongs to the decoder and is reused for the next frame, so the pixels are copied
    // out at once.
    std::memcpy(frame.argb.data(), pixels, frame.argb.size() * 4);
    animation.frames.push_back(frame);
    // The decoder reports when a frame ends, counted from the start, so its duration is the
    // difference to the previous end: ends of 100, 200 and 400 give 100, 100 and 200.
    animation.delays.push_back(end - shown);
    shown = end;
  }
  WebPAnimDecoderDelete(decoder);
  return animation;
}

// The strip cut into entries of the given width.
Animation readStrip(const std::string& path, int frameWidth) {
  Animation animation;
  const Pixels strip = readPngFile(path);
  // Takes whole entries only. A strip of nine entries 8 wide is 72 pixels and gives nine frames;
  // leftover columns are reported by the remainder check below.
  for (int left = 0; left + frameWidth <= strip.width; left += frameWidth) {
    animation.frames.push_back(crop(strip, left, 0, frameWidth, strip.height));
  }
  EXPECT_EQ(strip.width % frameWidth, 0);
  return animation;
}

// Expects the folder to hold nothing but frame_001.png, frame_002.png and so on without gaps. The
// number of names sets how far it counts, so a stray file makes it look for one frame too many and
// fail. Tests that put other files there delete them first.
Animation readFrameFolder(const std::string& folder) {
  Animation animation;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  for (size_t i = 1; i <= names.size(); ++i) {
    char name[32];
    // At least three digits, padded with zeros: the ninth frame is frame_009.png.
    std::snprintf(name, sizeof name, "frame_%03zu.png", i);
    EXPECT_TRUE(names.count(name)) << name << " is missing from " << folder;
    // A missing frame is skipped rather than read; the failure is already noted, and the frames
    // after it move up by one.
    if (names.count(name)) animation.frames.push_back(readPngFile(folder + "/" + name));
  }
  return animation;
}

// --- the setup ------------------------------------------------------------------

const char* const kList = "Kavrin~animation_mode~.txt";

// One entry of the list file as the program saves it, with a tail after the
// rows count when given.
std::string entryLines(const std::vector<int>& order, int sizeX = kSheetW, int sizeY = kSheetH,
                       const std::string& rowsTail = "") {
  // One flag per cell of the grid, 1 if the order uses it: {2, 2, 5} gives "0 1 0 0 1 0 0 0". A
  // cell number beyond the grid gets no flag but still lands in the sequence line, which the
  // damaged-entry case relies on.
  std::string flags;
  for (int cell = 1; cell <= kCols * kRows; ++cell) {
    bool used = false;
    for (int n : order) used = used || n == cell;
    flags += std::string(cell > 1 ? " " : "") + (used ? "1" : "0");
  }
  // The tail follows the rows count on the same line, so it has to bring its own leading space, as
  // in " hold 1 3 1 pingpong".
  return "<-><->\nsheet.png\n" + std::to_string(sizeX) + "\n" + std::to_string(sizeY) + "\n" +
         std::to_string(kCols) + "\n" + std::to_string(kRows) + rowsTail + "\n" + sequenceLine(order) + "\n" + flags +
         "\nNo Comment\n";
}

// A play order that visits every cell, one twice, never the same cell twice in a row.
const std::vector<int> kOrder = {3, 1, 4, 8, 2, 7, 5, 6, 1};
// Cell 2 comes twice in a row on purpose: a strip or folder keeps both entries, while a WebP may
// merge them into one longer frame.
const std::vector<int> kOtherOrder = {2, 2, 5};

// A fresh folder with a sheet and a two-entry list, so that a test can change its inputs without
// touching another's. dir is declared before sheet, and both exist by the time the constructor
// body writes the files.
struct ExportDir {
  TempDir dir;
  Pixels sheet = makeSheet();
  ExportDir() {
    writePng(dir.file("sheet.png"), sheet);
    // Entry 1, the newest, holds kOrder; entry 2 another order.
    writeFile(dir.file(kList), "<-><->\n2\n" + entryLines(kOrder) + entryLines(kOtherOrder));
  }
  // Returns the program's exit code. Names in args are relative to the folder, where the tests
  // then look for the results through dir.file.
  int run(const std::vector<std::string>& args, std::string* err = nullptr) const {
    return runExport(args, dir.path, err);
  }
  // Cut from the sheet in memory, not from the PNG. A test that edits sheet has to write sheet.png
  // again, or the two no longer match.
  std::vector<Pixels> cells(const std::vector<int>& order) const {
    std::vector<Pixels> out;
    for (int n : order) out.push_back(cellOf(sheet, n));
    return out;
  }
  // What the folder holds besides the inputs.
  std::set<std::string> outputs() const {
    // Looks at the top level only, so a frame folder counts as a single name, without a slash.
    // Temporary files left behind would show up here too.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      if (name != "sheet.png" && name != kList) names.insert(name);
    }
    return names;
  }
};

// Tells readOutput which reader fits; the program itself is given just the output name.
enum class Kind { Gif, Webp, Strip, Folder };

struct Output {
  Kind kind;
  std::string name;
};

// The ending of the name selects the format, and the trailing slash asks for a folder of frames.
// Tests that loop over this list put the same animation through all four writers.
const Output kOutputs[] = {
    {Kind::Gif, "anim.gif"}, {Kind::Webp, "anim.webp"}, {Kind::Strip, "strip.png"}, {Kind::Folder, "frames/"}};

// frameWidth matters only for the strip, which doesn't record where one entry ends; the other
// formats store separate frames. It has to include any scaling.
Animation readOutput(const ExportDir& d, const Output& output, int frameWidth) {
  const std::string path = d.dir.file(output.name);
  switch (output.kind) {
    case Kind::Gif: return readGif(path);
    case Kind::Webp: return readWebp(path);
    case Kind::Strip: return readStrip(path, frameWidth);
    case Kind::Folder: return readFrameFolder(path);
  }
  return {};
}

void expectFrames(const std::vector<Pixels>& expected, const Animation& animation, const std::string& what) {
  // Ends this helper on a mismatch, so the loop can't index past the frames that were read. The
  // calling test itself carries on.
  ASSERT_EQ(animation.frames.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(samePixels(expected[i], animation.frames[i])) << what << ", frame " << i + 1;
  }
}

int total(const std::vector<int>& delays) {
  int sum = 0;
  for (int d : delays) sum += d;
  return sum;
}

// --- the saved setup in every format ---------------------------------------------

TEST(Export, SavedSetupDecodesToTheOrderedCellsInEveryFormat) {
  ExportDir d;
  const std::vector<Pixels> expected = d.cells(kOrder);
  // Nine entries, which makes the whole length 450, 60 and 105 hundredths of a second for 30, 4
  // and 7 frames a cell.
  const int entries = static_cast<int>(kOrder.size());
  struct Timing {
    std::vector<std::string> args;
    int framesPerCell;
    bool once;
  };
  // The first row passes no option and so pins the default: 30 frames a cell, half a second,
  // looping forever.
  const Timing timings[] = {{{}, 30, false}, {{"--frames-per-cell", "4", "--once"}, 4, true},
                            {{"--frames-per-cell", "7"}, 7, false}};
  for (const Timing& timing : timings) {
    for (const Output& output : kOutputs) {
      // Later rounds write the same names again, so for the GIF, WebP and strip this also covers
      // replacing an existing file.
      std::vector<std::string> args = {output.name, "sheet.png", "--setup", "1"};
      args.insert(args.end(), timing.args.begin(), timing.args.end());
      std::string err;
      ASSERT_EQ(d.run(args, &err), 0) << output.name << ": " << err;
      EXPECT_EQ(err, "");
      const std::string what = output.name + " at " + std::to_string(timing.framesPerCell) + " frames a cell";
      const Animation animation = readOutput(d, output, kCellW);
      expectFrames(expected, animation, what);
      // The whole length is entries × N / 60 s.
      if (output.kind == Kind::Gif) {
        const double exact = entries * timing.framesPerCell * 100.0 / 60.0;
        // Hundredths can't express each cell's time: 4 frames are 6.67. The sum may be off by one
        // unit at most, so rounding errors must not add up over the nine entries.
        EXPECT_LE(std::abs(total(animation.delays) - exact), 1.0) << what;
        for (int delay : animation.delays) EXPECT_GE(delay, 2) << what;
        // Playing once has to be written out as a count of 1. A GIF without the loop block would
        // leave -1 here and fail.
        EXPECT_EQ(animation.loopCount, timing.once ? 1 : 0) << what;
      }
      if (output.kind == Kind::Webp) {
        const double exact = entries * timing.framesPerCell * 1000.0 / 60.0;
        EXPECT_LE(std::abs(total(animation.delays) - exact), 0.5) << what;
        EXPECT_EQ(animation.loopCount, timing.once ? 1 : 0) << what;
      }
      if (output.kind == Kind::Folder) {
        // remove_all returns how many items it deleted: nine frames plus the folder itself, so 10.
        // This proves there was nothing else inside, and it keeps "frames" out of the final check
        // of outputs.
        EXPECT_EQ(fs::remove_all(d.dir.file("frames")), static_cast<std::uintmax_t>(entries) + 1) << what;
      }
    }
  }
  // Only the outputs themselves were left: no temporary files beside them.
  EXPECT_EQ(d.outputs(), (std::set<std::string>{"anim.gif", "anim.webp", "strip.png"}));
}

TEST(Export, EntriesAreNumberedNewestFirstAndAGridNeedsNoList) {
  ExportDir d;
  // Entry 2 of the list holds kOtherOrder, so numbering from the other end would produce nine
  // frames instead of three.
  ASSERT_EQ(d.run({"second.png", "sheet.png", "--setup", "2"}), 0);
  expectFrames(d.cells(kOtherOrder), readStrip(d.dir.file("second.png"), kCellW), "entry 2");
  // libwebp's encoder shows a frame that repeats the one before by lengthening
  // that one; at every entry's time the entry's cell shows.
  ASSERT_EQ(d.run({"second.webp", "sheet.png", "--setup", "2", "--frames-per-cell", "6"}), 0);
  // With cells 2, 2, 5 the first two may be one frame of 200 ms, so comparing frame by frame would
  // be wrong. The loop below asks what is on screen at a given time instead.
  const Animation webp = readWebp(d.dir.file("second.webp"));
  const std::vector<Pixels> cells = d.cells(kOtherOrder);
  for (size_t entry = 0; entry < cells.size(); ++entry) {
    // The middle of each entry, 50, 150 and 250 ms, stays clear of the frame boundaries.
    const int middle = static_cast<int>(entry) * 100 + 50;  // 6 frames a cell: 100 ms an entry
    size_t frame = 0;
    // Walks on until a frame ends after the wanted time. The body raises frame before the loop
    // adds that frame's delay: with delays 200 and 100, time 150 stays in frame 0, and 250 moves
    // on to frame 1, which ends at 300. Running past the last frame makes at() throw.
    for (int end = webp.delays.at(0); end <= middle; end += webp.delays.at(frame)) ++frame;
    ASSERT_LT(frame, webp.frames.size());
    EXPECT_TRUE(samePixels(cells[entry], webp.frames[frame])) << "entry " << entry + 1;
  }
  EXPECT_EQ(total(webp.delays), 300);
  // With the list gone, the next run can succeed only if --grid and --order do without it.
  fs::remove(d.dir.file(kList));
  ASSERT_EQ(d.run({"grid.png", "sheet.png", "--grid", "4x2", "--order", "8,1,1,5"}), 0);
  expectFrames(d.cells({8, 1, 1, 5}), readStrip(d.dir.file("grid.png"), kCellW), "--order 8,1,1,5");
}

TEST(Export, FrameFolderIsCreatedOrRefilled) {
  ExportDir d;
  ASSERT_EQ(d.run({"out/", "sheet.png", "--setup", "1"}), 0);
  expectFrames(d.cells(kOrder), readFrameFolder(d.dir.file("out")), "new folder");
  // A shorter animation into the same folder: the old frames past its end go,
  // other files stay.
  writeFile(d.dir.file("out/notes.txt"), "mine");
  // Three frames over the earlier nine: frame_004.png to frame_009.png have to disappear, or
  // readFrameFolder would find too many.
  ASSERT_EQ(d.run({"out/", "sheet.png", "--setup", "2"}), 0);
  EXPECT_TRUE(fs::exists(d.dir.file("out/notes.txt")));
  // Removed before reading back, because readFrameFolder counts each name in the folder as a
  // frame.
  fs::remove(d.dir.file("out/notes.txt"));
  expectFrames(d.cells(kOtherOrder), readFrameFolder(d.dir.file("out")), "refilled folder");
  EXPECT_EQ(d.outputs(), std::set<std::string>{"out"});
}

// Only the program's own frame names go: names that merely read as a number
// past the end stay, whoever put them there.
TEST(Export, FrameFolderRemovesOnlyItsOwnFrameNames) {
  ExportDir d;
  ASSERT_EQ(d.run({"out/", "sheet.png", "--setup", "1"}), 0);
  // A lenient number parser would read these as 12, 12, 9 and 12, all past the new end of 2. None
  // is a name that three-digit zero padding produces: 12 would be frame_012.png.
  const std::vector<std::string> foreign = {"frame_ 12.png", "frame_+12.png", "frame_  9.png", "frame_0012.png"};
  for (const std::string& name : foreign) writeFile(d.dir.file("out/" + name), "mine");
  const std::vector<int> twoFrames = {4, 6};
  // Replaces the list by one with a single two-frame entry, so frames 3 to 9 of the first run are
  // now past the end.
  writeFile(d.dir.file(kList), "<-><->\n1\n" + entryLines(twoFrames));
  ASSERT_EQ(d.run({"out/", "sheet.png", "--setup", "1"}), 0);
  EXPECT_FALSE(fs::exists(d.dir.file("out/frame_003.png"))) << "the old frames past the end stay";
  for (const std::string& name : foreign) {
    // Checks the content and not just the name, so a file that was overwritten would be noticed;
    // then clears it away for readFrameFolder.
    EXPECT_EQ(readFile(d.dir.file("out/" + name)), "mine") << name;
    fs::remove(d.dir.file("out/" + name));
  }
  expectFrames(d.cells(twoFrames), readFrameFolder(d.dir.file("out")), "refilled folder");
}

// --- look options ---------------------------------------------------------------

// The colour a pixel shows over an opaque background, mixed by its alpha with rounding.
std::uint32_t over(std::uint32_t background, std::uint32_t pixel) {
  // Worked through for half red (alpha 128) over white: red is (255 * 128 + 255 * 127 + 127) / 255
  // = 255, and green and blue are (0 + 255 * 127 + 127) / 255 = 127, giving 0xFFFF7F7F. Over
  // black, red is 128 and the others 0, giving 0xFF800000.
  const std::uint32_t a = pixel >> 24;
  std::uint32_t out = 0xFF000000;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t f = (pixel >> shift) & 0xFF, b = (background >> shift) & 0xFF;
    // Adding 127 before dividing by 255 rounds to the nearest value. Alpha 255 returns the pixel's
    // own channel and alpha 0 the background's.
    out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

TEST(Export, TransparentColourAndBackgroundChangeExactlyTheirPixels) {
  ExportDir d;
  // Cell 1 gets a half-transparent pixel too, to show how it is mixed.
  d.sheet.argb[3 * kSheetW + 6] = kHalfRed;
  // The constructor already saved the sheet without the half-transparent pixel, so it has to be
  // written again before the first run.
  writePng(d.dir.file("sheet.png"), d.sheet);
  const Pixels cell = cellOf(d.sheet, 1);
  const std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000;
  struct Case {
    std::vector<std::string> options;
    bool keyed;               // magenta pixels become transparent
    std::uint32_t background; // 0: none
  };
  // The last row names a colour that doesn't occur in the cell and switches the background off, so
  // the picture has to come out unchanged.
  const Case cases[] = {
      {{}, false, 0},
      {{"--transparent", "255,0,255"}, true, 0},
      {{"--background", "white"}, false, white},
      {{"--background", "black"}, false, black},
      {{"--transparent", "255,0,255", "--background", "white"}, true, white},
      {{"--background", "none", "--transparent", "1,2,3"}, false, 0},
  };
  for (const Case& c : cases) {
    Pixels expected = cell;
    for (std::uint32_t& p : expected.argb) {
      // Keying goes before the background: a magenta pixel becomes 0 and then takes the background
      // colour. The other way round it would stay opaque through the mixing and end up
      // transparent.
      if (c.keyed && p == kMagenta) p = 0;
      if (c.background != 0) p = over(c.background, p);
    }
    // An order of one entry gives a strip of one cell, so the PNG can be compared with the cell
    // directly.
    std::vector<std::string> args = {"look.png", "sheet.png", "--grid", "4x2", "--order", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(d.run(args), 0);
    const Pixels out = readPngFile(d.dir.file("look.png"));
    std::string what;
    for (const std::string& o : c.options) what += o + " ";
    EXPECT_TRUE(samePixels(expected, out)) << what;
    // The exact values where the options act: a keyed pixel, the transparent
    // pixel kept from the image, the half-transparent one.
    const std::uint32_t keyedPixel = out.at(5, 2), imageTransparent = out.at(0, 0), half = out.at(6, 3);
    if (c.background == 0) {
      EXPECT_EQ(keyedPixel, c.keyed ? 0u : kMagenta) << what;
      // Looks at alpha alone, since the colour stored under a fully transparent pixel can't be
      // seen.
      EXPECT_EQ(imageTransparent >> 24, 0u) << what;
      EXPECT_EQ(half, kHalfRed) << what;
    } else {
      EXPECT_EQ(keyedPixel, c.keyed ? c.background : kMagenta) << what;
      EXPECT_EQ(imageTransparent, c.background) << what;
      EXPECT_EQ(half, c.background == white ? 0xFFFF7F7Fu : 0xFF800000u) << what;
    }
  }
}

TEST(Export, GifAndWebpCarryTheKeyedPixelsAsTransparent) {
  ExportDir d;
  // Cell 2 has no magenta and is opaque where cell 1 was keyed, so the second frame also shows
  // that those holes are painted over.
  Pixels expected = cellOf(d.sheet, 1);
  for (std::uint32_t& p : expected.argb)
    if (p == kMagenta) p = 0;
  for (const char* name : {"keyed.gif", "keyed.webp"}) {
    ASSERT_EQ(d.run({name, "sheet.png", "--grid", "4x2", "--order", "1,2", "--transparent", "255,0,255"}), 0);
    const Animation a = std::string(name).ends_with(".gif") ? readGif(d.dir.file(name)) : readWebp(d.dir.file(name));
    expectFrames({expected, cellOf(d.sheet, 2)}, a, name);
  }
}

TEST(Export, ScaleMakesBlocksOfEachPixel) {
  ExportDir d;
  for (const Output& output : kOutputs) {
    // The sheet stays as it is; only the output grows, to frames of 24 × 18.
    ASSERT_EQ(d.run({output.name, "sheet.png", "--setup", "1", "--scale", "3"}), 0) << output.name;
    const Animation animation = readOutput(d, output, kCellW * 3);
    ASSERT_EQ(animation.frames.size(), kOrder.size()) << output.name;
    for (size_t i = 0; i < kOrder.size(); ++i) {
      const Pixels cell = cellOf(d.sheet, kOrder[i]);
      Pixels expected = solidPixels(kCellW * 3, kCellH * 3, 0);
      for (int y = 0; y < kCellH * 3; ++y)
        for (int x = 0; x < kCellW * 3; ++x) expected.argb[y * kCellW * 3 + x] = cell.at(x / 3, y / 3);
      EXPECT_TRUE(samePixels(expected, animation.frames[i])) << output.name << ", frame " << i + 1;
    }
  }
}

// --- GIF limits --------------------------------------------------------------------

TEST(Export, GifShortestDelayIsTwoHundredthsWithANote) {
  ExportDir d;
  std::string err;
  // One frame a cell is 1.67 hundredths, under the shortest delay of 2. The export still succeeds
  // with exit code 0, and the note on standard error is the only sign that the timing was changed.
  ASSERT_EQ(d.run({"fast.gif", "sheet.png", "--setup", "1", "--frames-per-cell", "1"}, &err), 0);
  EXPECT_NE(err.find("2/100"), std::string::npos) << err;
  const Animation a = readGif(d.dir.file("fast.gif"));
  // Nine delays of 2, so 18 hundredths where the exact length is 15: here the minimum wins over
  // the total.
  EXPECT_EQ(a.delays, std::vector<int>(kOrder.size(), 2));
  // Two frames a cell are 3.33 hundredths: 3 and 4 in turn, with no note.
  ASSERT_EQ(d.run({"two.gif", "sheet.png", "--setup", "1", "--frames-per-cell", "2"}, &err), 0);
  EXPECT_EQ(err, "");
  const Animation b = readGif(d.dir.file("two.gif"));
  // Each end is rounded from the start: 3.33, 6.67, 10, 13.33, 16.67, 20 and so on become 3, 7,
  // 10, 13, 17, 20, 23, 27, 30, and the delays are their differences. Rounding each delay by
  // itself would give nine times 3 and lose 3 hundredths.
  EXPECT_EQ(b.delays, (std::vector<int>{3, 4, 3, 3, 4, 3, 3, 4, 3}));
}

// A GIF palette has at most 256 colours and each half of this sheet has 1024, so an exact copy is
// impossible and samePixels can't be used.
TEST(Export, GifOfManyColoursGetsAQuantizedPalette) {
  TempDir dir;
  // 64 × 32 in 2048 colours, split in two cells.
  Pixels sheet = solidPixels(64, 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) sheet.argb[y * 64 + x] = 0xFF000000 | (x * 4) << 16 | (y * 8) << 8 | 0x40;
  writePng(dir.file("many.png"), sheet);
  std::string err;
  ASSERT_EQ(runKavrin({"--export", "many.gif", "many.png", "--grid", "2x1", "--order", "1,2"}, dir.path, nullptr, &err),
            0)
      << err;
  const Animation a = readGif(dir.file("many.gif"));
  ASSERT_EQ(a.frames.size(), 2u);
  // Close to the cells, though not exact: on average within 8 a channel.
  long long error = 0;
  for (int i = 0; i < 2; ++i) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const std::uint32_t e = sheet.at(i * 32 + x, y), g = a.frames[i].at(x, y);
        for (int shift = 0; shift <= 16; shift += 8) {
          // Both channels become signed before subtracting; unsigned values would wrap around
          // whenever the GIF's is the larger.
          error += std::abs(static_cast<int>((e >> shift) & 0xFF) - static_cast<int>((g >> shift) & 0xFF));
        }
      }
    }
  }
  // Divides by the 6144 channel values compared: two cells of 32 × 32 pixels with three channels
  // each.
  EXPECT_LE(error / (2 * 32 * 32 * 3), 8);
}

// --- holds and ping-pong -------------------------------------------------------------

// Each format's times, frame by frame, for orders with holds and ping-pong: a
// held entry is one frame with its whole time, a ping-pong order is spelled
// out without its ends twice, and the rounding is carried from the start.
TEST(Export, HoldsAndPingPongTimeEveryFormatFrameByFrame) {
  // The three lists run in parallel, one item per frame written. At 6 frames a cell an entry lasts
  // 100 ms, so a hold of 2 gives 20 hundredths or 200 ms in a single frame.
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::vector<int> cells;  // the frames written
    std::vector<int> gif;    // hundredths
    std::vector<int> webp;   // milliseconds
  };
  // Rounding differs by format because the units do. Ends after 1, 3 and 6 ticks of 1/60 s are
  // 16.67, 50 and 100 ms, so WebP gets 17, 33 and 50; ends after 21, 28 and 42 ticks are 350,
  // 466.67 and 700 ms, so it gets 350, 117 and 233.
  const Case cases[] = {
      // 1 2 3 3 4 3 3 2 in ticks of 6.
      {"entry 3 held x2, ping-pong, 6 frames a cell",
       {"--grid", "4x2", "--order", "1,2,3:2,4", "--pingpong", "--frames-per-cell", "6"},
       {1, 2, 3, 4, 3, 2}, {10, 10, 20, 10, 20, 10}, {100, 100, 200, 100, 200, 100}},
      // Ends after 1, 3 and 6 ticks: 1.67, 5 and 10 hundredths; the first
      // frame is under the shortest delay GIF shows.
      {"holds 1, 2 and 3 at one frame a cell", {"--grid", "4x2", "--order", "1,2:2,3:3", "--frames-per-cell", "1"},
       {1, 2, 3}, {2, 3, 5}, {17, 33, 50}},
      // Ends after 21, 28 and 42 ticks: 35, 46.67 and 70 hundredths.
      {"holds 3, 1 and 2 at 7 frames a cell", {"--grid", "4x2", "--order", "1:3,2,3:2", "--frames-per-cell", "7"},
       {1, 2, 3}, {35, 12, 23}, {350, 117, 233}},
      {"two entries, ping-pong: each once", {"--grid", "4x2", "--order", "5,6", "--pingpong", "--frames-per-cell", "6"},
       {5, 6}, {10, 10}, {100, 100}},
      // libwebp writes a single frame as a still picture, which has no time.
      {"one entry, ping-pong: it alone", {"--grid", "4x2", "--order", "7:4", "--pingpong", "--frames-per-cell", "3"},
       {7}, {20}, {0}},
      {"a saved setup's holds and ping-pong", {"--setup", "1", "--frames-per-cell", "6"},
       {8, 1, 2, 1}, {10, 30, 10, 30}, {100, 300, 100, 300}},
  };
  for (const Case& c : cases) {
    ExportDir d;
    // Replaces the constructor's list. Only the --setup case uses it: 8, 1, 2 with holds 1, 3, 1
    // plays as 8 1 2 1, because ping-pong goes back without repeating either end.
    writeFile(d.dir.file(kList), "<-><->\n1\n" + entryLines({8, 1, 2}, kSheetW, kSheetH, " hold 1 3 1 pingpong"));
    const std::vector<Pixels> expected = d.cells(c.cells);
    for (const Output& output : kOutputs) {
      std::vector<std::string> args = {output.name, "sheet.png"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      std::string err;
      // Standard error is shown on failure but not required to be empty, as a delay under the GIF
      // minimum may bring a note with exit code 0.
      ASSERT_EQ(d.run(args, &err), 0) << c.what << ", " << output.name << ": " << err;
      const Animation animation = readOutput(d, output, kCellW);
      expectFrames(expected, animation, c.what + ", " + output.name);
      if (output.kind == Kind::Gif) {
        EXPECT_EQ(animation.delays, c.gif) << c.what;
      }
      if (output.kind == Kind::Webp) {
        EXPECT_EQ(animation.delays, c.webp) << c.what;
      }
    }
  }
}

// --- errors -------------------------------------------------------------------------

TEST(Export, ProblemsWithInputOrOutputExitOneWithOneLineAndNoOutput) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string list;     // written as the list file unless empty
    std::string message;  // part of the line on standard error
  };
  // A valid list for the cases whose fault lies elsewhere, so that the expected message can't come
  // from the list.
  const std::string good = "<-><->\n1\n" + entryLines(kOrder);
  // Several cases sit at an edge: cell 9 on a grid of 8, holds of 0 and 10, 0 and 61 frames a
  // cell, a scale of 17. Grid 20x2 makes cells 32 / 20 = 1 pixel wide, under the 2x2 minimum.
  const Case cases[] = {
      {"damaged list", {"out.gif", "sheet.png", "--setup", "1"}, "<-><->\n1\n<-><->\nsheet.png\n32\n", "damaged"},
      {"damaged entry", {"out.gif", "sheet.png", "--setup", "1"},
       "<-><->\n1\n" + entryLines({3, 9}), "damaged"},
      {"wrong-size setup", {"out.gif", "sheet.png", "--setup", "1"},
       "<-><->\n1\n" + entryLines(kOrder, 64, 32), "is for a 64x32 sheet"},
      {"missing entry", {"out.webp", "sheet.png", "--setup", "2"}, good, "entry 2 is missing"},
      {"no list", {"out.png", "sheet.png", "--setup", "1"}, "", "Kavrin~animation_mode~.txt"},
      {"--order 0", {"out.gif", "sheet.png", "--grid", "4x2", "--order", "0"}, good, "cell 0"},
      {"--order 9 on 4x2", {"out.gif", "sheet.png", "--grid", "4x2", "--order", "1,9"}, good, "cell 9"},
      {"cells under 2x2", {"out.gif", "sheet.png", "--grid", "20x2", "--order", "1"}, good, "2x2"},
      {"missing sheet", {"out.gif", "gone.png", "--setup", "1"}, good, "gone.png"},
      {"not an image", {"out.gif", "fake.png", "--setup", "1"}, good, "fake.png"},
      {"sheet is a named pipe", {"out.gif", "pipe.png", "--setup", "1"}, good, "not a regular file"},
      {"unwritable folder", {"no/such/out.gif", "sheet.png", "--setup", "1"}, good, "no/such/out.gif"},
      {"output is a folder", {"taken.gif", "sheet.png", "--setup", "1"}, good, "taken.gif"},
      {"frames into a file", {"plain.txt/", "sheet.png", "--setup", "1"}, good, "plain.txt"},
      {"unknown format", {"out.bmp", "sheet.png", "--setup", "1"}, good, "out.bmp"},
      {"frames per cell 0", {"out.gif", "sheet.png", "--setup", "1", "--frames-per-cell", "0"}, good,
       "--frames-per-cell"},
      {"frames per cell 61", {"out.gif", "sheet.png", "--setup", "1", "--frames-per-cell", "61"}, good,
       "--frames-per-cell"},
      {"scale 17", {"out.gif", "sheet.png", "--setup", "1", "--scale", "17"}, good, "--scale"},
      {"scale x", {"out.gif", "sheet.png", "--setup", "1", "--scale", "x"}, good, "--scale"},
      {"background grey", {"out.gif", "sheet.png", "--setup", "1", "--background", "grey"}, good, "--background"},
      {"colour of two", {"out.gif", "sheet.png", "--setup", "1", "--transparent", "1,2"}, good, "--transparent"},
      {"colour above 255", {"out.gif", "sheet.png", "--setup", "1", "--transparent", "1,2,256"}, good,
       "--transparent"},
      {"setup 0", {"out.gif", "sheet.png", "--setup", "0"}, good, "--setup"},
      {"grid 4", {"out.gif", "sheet.png", "--grid", "4", "--order", "1"}, good, "--grid"},
      {"order 1,,2", {"out.gif", "sheet.png", "--grid", "4x2", "--order", "1,,2"}, good, "--order"},
      {"hold 0", {"out.gif", "sheet.png", "--grid", "4x2", "--order", "1,3:0"}, good, "--order"},
      {"hold 10", {"out.webp", "sheet.png", "--grid", "4x2", "--order", "1,3:10"}, good, "--order"},
      {"hold left out", {"out.png", "sheet.png", "--grid", "4x2", "--order", "1,3:"}, good, "--order"},
      {"hold of no cell", {"out.gif", "sheet.png", "--grid", "4x2", "--order", ":2,3"}, good, "--order"},
      {"two holds", {"frames/", "sheet.png", "--grid", "4x2", "--order", "1:2:3"}, good, "--order"},
      {"hold not a number", {"out.gif", "sheet.png", "--grid", "4x2", "--order", "1:x"}, good, "--order"},
      {"fewer holds than entries in the list", {"out.gif", "sheet.png", "--setup", "1"},
       "<-><->\n1\n" + entryLines({1, 2, 3}, kSheetW, kSheetH, " hold 1 2"), "damaged"},
      {"more holds than entries in the list", {"out.webp", "sheet.png", "--setup", "1"},
       "<-><->\n1\n" + entryLines({1, 2, 3}, kSheetW, kSheetH, " hold 1 2 1 1"), "damaged"},
      {"a hold of 10 in the list", {"out.png", "sheet.png", "--setup", "1"},
       "<-><->\n1\n" + entryLines({1, 2, 3}, kSheetW, kSheetH, " hold 1 10 1"), "damaged"},
  };
  for (const Case& c : cases) {
    ExportDir d;
    // Removes the constructor's list first, so that a case with an empty list field really runs
    // without one.
    fs::remove(d.dir.file(kList));
    if (!c.list.empty()) writeFile(d.dir.file(kList), c.list);
    writeFile(d.dir.file("fake.png"), "not a picture");
    // A folder bearing the name of an output file. It has to survive, and the last check makes
    // sure nothing was left inside it.
    fs::create_directory(d.dir.file("taken.gif"));
    writeFile(d.dir.file("plain.txt"), "text");
    // Opening a pipe for reading waits until someone writes to it, and nobody does here. The
    // program has to find out what kind of file it is before opening it that way, or the test
    // would hang.
    ASSERT_EQ(mkfifo(d.dir.file("pipe.png").c_str(), 0600), 0);
    std::string err;
    EXPECT_EQ(d.run(c.args, &err), 1) << c.what << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the program's name.
    EXPECT_EQ(err.rfind("kavrin: ", 0), 0u) << c.what << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    // Just the prepared files may remain: neither an output, complete or partial, nor a temporary
    // file.
    EXPECT_EQ(d.outputs(), (std::set<std::string>{"fake.png", "taken.gif", "plain.txt", "pipe.png"})) << c.what;
    EXPECT_TRUE(fs::is_empty(d.dir.file("taken.gif"))) << c.what;
  }
}

TEST(Export, UsageErrorsExitTwo) {
  // These command lines are wrong in shape: missing, extra, conflicting, unknown or repeated
  // arguments, and a --lang that is unknown or has no value. They exit with 2 and the usage text,
  // while a bad value such as --scale 17 exits with 1 and a single line.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"out.gif"},
      {"out.gif", "sheet.png"},
      {"out.gif", "sheet.png", "extra", "--setup", "1"},
      {"out.gif", "sheet.png", "--setup", "1", "--grid", "4x2", "--order", "1"},
      {"out.gif", "sheet.png", "--grid", "4x2"},
      {"out.gif", "sheet.png", "--order", "1"},
      {"out.gif", "sheet.png", "--setup"},
      {"out.gif", "sheet.png", "--setup", "1", "--speed", "3"},
      {"out.gif", "sheet.png", "--setup", "1", "--once", "--once"},
      {"out.gif", "sheet.png", "--setup", "1", "--scale", "2", "--scale", "3"},
      {"out.gif", "sheet.png", "--setup", "1", "--lang", "de"},
      {"out.gif", "sheet.png", "--setup", "1", "--lang"},
  };
  for (const auto& args : cases) {
    ExportDir d;
    std::string err;
    std::string what;
    for (const std::string& a : args) what += a + " ";
    EXPECT_EQ(d.run(args, &err), 2) << what << ": " << err;
    EXPECT_NE(err.find("usage: kavrin --export"), std::string::npos) << what;
    // ExportDir supplies a valid sheet and list, so an empty result shows that the arguments were
    // rejected before anything was written.
    EXPECT_TRUE(d.outputs().empty()) << what;
  }
}

TEST(Export, LangLeavesTheFilesAsTheyAre) {
  ExportDir d;
  for (const Output& output : kOutputs) {
    // readFile takes a single file, so the folder of frames is left out of this byte comparison.
    if (output.kind == Kind::Folder) continue;
    const std::vector<std::string> args = {output.name, "sheet.png", "--setup", "1"};
    ASSERT_EQ(d.run(args), 0) << output.name;
    // Read before the next runs, which write to the same name. Comparing bytes also requires that
    // two runs with the same input produce identical files.
    const std::string plain = readFile(d.dir.file(output.name));
    for (const char* language : {"ja", "en", "auto"}) {
      std::vector<std::string> withLang = args;
      withLang.insert(withLang.end(), {"--lang", language});
      std::string err;
      ASSERT_EQ(d.run(withLang, &err), 0) << output.name << " --lang " << language << ": " << err;
      EXPECT_EQ(err, "") << output.name << " --lang " << language;
      // Compared inside EXPECT_TRUE so that a mismatch prints the file name and language rather
      // than two whole binary files.
      EXPECT_TRUE(readFile(d.dir.file(output.name)) == plain) << output.name << " --lang " << language;
    }
  }
}

}  // namespace
