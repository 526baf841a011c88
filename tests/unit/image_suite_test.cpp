// The third-party image suites, decoded through decodeImageFile and compared
// with their reference decodes, plus truncated and malformed files that must
// be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/readers/image_readers.h"
#include "support/byte_writer.h"
#include "support/jpeg_maker.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Tests pull every image through decode, which copies the pixels into a Pixels value and gives the
// decoder's block back, so that a test only compares values or checks for nothing. Suite tests
// list files on disk and skip themselves when the shared folder is absent; the generated JPEG and
// BMP tests build their input in memory and run regardless. Generated BMPs start as a BmpLayout,
// become bytes in bmpFile, may have a header field overwritten by setField32, and reach the
// decoder through decodeBytes, which writes them to a temporary file. No state passes from one
// test to another.
constexpr const char* kNoImages = "no shared test images beside this checkout";

// An empty path means there is no shared folder, which callers test before they skip. The suite's
// own folder is not checked: if it alone is missing, the directory iterator in filesIn throws and
// the test fails instead of skipping.
fs::path suiteDir(const char* suite) {
  const fs::path shared = sharedDir();
  return shared.empty() ? fs::path() : shared / "testimages" / suite;
}

// Looks in this one folder, not below it, and compares the extension exactly, dot and case
// included. The iterator's order is unspecified, so sorting keeps failure output in the same order
// on every machine.
std::vector<fs::path> filesIn(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The decoded image, or nothing when every reader refused the file.
std::optional<Pixels> decode(const std::string& path) {
  DecodedImage image;
  if (!decodeImageFile(path.c_str(), image)) return std::nullopt;
  Pixels pixels;
  pixels.width = image.width;
  pixels.height = image.height;
  // The cast comes before the multiplication so that the pixel count is computed as size_t. The
  // copy must be made before the block is released on the next line.
  pixels.argb.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height);
  releasePixels(image.pixels, image.width, image.height);
  return pixels;
}

// The file name carries no extension, so nothing but the bytes themselves tells the readers which
// format to try.
std::optional<Pixels> decodeBytes(const std::string& bytes) {
  TempDir dir;
  const std::string path = dir.file("image");
  writeFile(path, bytes);
  return decode(path);
}

using PixelMatch = std::function<bool(std::uint32_t got, std::uint32_t want)>;

// Alpha counts too, and so does the colour hidden under a fully transparent pixel.
bool sameArgb(std::uint32_t got, std::uint32_t want) { return got == want; }

// Where two images first differ, or empty when they agree everywhere.
std::string firstDifference(const Pixels& got, const Pixels& want, const PixelMatch& same) {
  std::ostringstream text;
  // Sizes are compared first because the loops run over the wanted size and read the same
  // positions from the decoded image.
  if (got.width != want.width || got.height != want.height) {
    text << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    return text.str();
  }
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      if (!same(got.at(x, y), want.at(x, y))) {
        // The coordinates go out before std::hex, which stays set on the stream: they print in
        // decimal and both pixel values in hexadecimal.
        text << "pixel (" << x << ", " << y << ") is 0x" << std::hex << got.at(x, y) << ", expected 0x"
             << want.at(x, y);
        return text.str();
      }
    }
  }
  return "";
}

// The colour type in a PNG's header says whether it has an alpha channel.
bool pngHasAlpha(const fs::path& path) {
  const std::string bytes = readFile(path.string());
  // Byte 25 follows the 8-byte signature, the IHDR length and type (8), width and height (8) and
  // the bit depth (1). Bit 4 is set in colour types 4 and 6; a palette image, type 3, counts as
  // having no alpha even if a tRNS chunk gives it some.
  return bytes.size() > 25 && (bytes[25] & 4) != 0;
}

TEST(ImageSuiteBmp, FilesWithAReferenceMatchItPixelForPixel) {
  const fs::path dir = suiteDir("bmpsuite");
  if (dir.empty()) GTEST_SKIP() << kNoImages;
  // References without alpha: the colour must match and the pixel be opaque,
  // unless an RLE stream skipped it, which leaves it transparent black.
  const PixelMatch opaqueOrSkipped = [](std::uint32_t got, std::uint32_t want) {
    // The XOR is masked to the low 24 bits, so the reference's alpha plays no part. 0xFF102030
    // matches any reference pixel of colour 102030; 0 matches a black one but not a white one, so
    // a skipped pixel passes only where the reference is black.
    return (got >> 24 == 0xFF && ((got ^ want) & 0xFFFFFF) == 0) || (got == 0 && (want & 0xFFFFFF) == 0);
  };
  int compared = 0;
  for (const fs::path& file : filesIn(dir, ".bmp")) {
    const fs::path reference = dir / "ref" / (file.filename().string() + ".png");
    // Files passed over here are taken up by the next test, which applies the same name rule:
    // x.bmp has its reference in ref/x.bmp.png.
    if (!fs::exists(reference)) continue;
    ++compared;
    const std::optional<Pixels> got = decode(file.string());
    if (!got) {
      ADD_FAILURE() << file.filename() << " was refused";
      continue;
    }
    // The conditional gives a temporary PixelMatch, and binding it to a const reference keeps it
    // alive to the end of this pass of the loop.
    const PixelMatch& same = pngHasAlpha(reference) ? PixelMatch(sameArgb) : opaqueOrSkipped;
    EXPECT_EQ(firstDifference(*got, readPngFile(reference.string()), same), "") << file.filename();
  }
  // Without this, a suite folder with no ref images would pass having compared nothing.
  EXPECT_GT(compared, 0);
}

TEST(ImageSuiteBmp, FilesWithoutAReferenceDecodeOrAreRefused) {
  const fs::path dir = suiteDir("bmpsuite");
  if (dir.empty()) GTEST_SKIP() << kNoImages;
  for (const fs::path& file : filesIn(dir, ".bmp")) {
    if (fs::exists(dir / "ref" / (file.filename().string() + ".png"))) continue;
    // Refusal is a valid outcome here; a file that does decode must have the suite's common size
    // of 127 x 64.
    if (const std::optional<Pixels> got = decode(file.string())) {
      EXPECT_EQ(got->width, 127) << file.filename();
      EXPECT_EQ(got->height, 64) << file.filename();
    }
  }
}

// Size per file name, from the suite's table of results.
std::map<std::string, std::pair<int, int>> listedSizes(const fs::path& csv) {
  std::map<std::string, std::pair<int, int>> sizes;
  std::ifstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, width, height;
    // Lines with fewer than three fields are passed over, and fields after the third are ignored.
    if (!std::getline(fields, name, ',') || !std::getline(fields, width, ',') || !std::getline(fields, height, ',')) {
      continue;
    }
    // The heading row has to go before std::stoi, which throws on text that is not a number.
    if (name == "filename") continue;
    // Keyed by the bare file name, so any folder in the table is dropped and, of two rows with the
    // same name, the later one wins. A table that cannot be opened gives an empty map, which
    // callers notice when their lookup fails.
    sizes[fs::path(name).filename().string()] = {std::stoi(width), std::stoi(height)};
  }
  return sizes;
}

// The check images carry the same linear gamma chunk as the originals, which
// libpng's simplified reader would convert; our reader, like the program, ignores it.
TEST(ImageSuitePng, PrimaryFilesMatchTheirCheckImages) {
  const fs::path dir = suiteDir("pngsuite");
  if (dir.empty()) GTEST_SKIP() << kNoImages;
  const std::vector<fs::path> files = filesIn(dir / "primary", ".png");
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const std::optional<Pixels> got = decode(file.string());
    if (!got) {
      ADD_FAILURE() << file.filename() << " was refused";
      continue;
    }
    // The check image goes through the same decode, so both sides get the same treatment of gamma
    // and bit depth.
    const std::optional<Pixels> want = decode((dir / "primary_check" / file.filename()).string());
    ASSERT_TRUE(want) << file.filename() << " has no readable check image";
    EXPECT_EQ(firstDifference(*got, *want, sameArgb), "") << file.filename();
  }
}

TEST(ImageSuitePng, SixteenBitFilesDecodeWithTheListedSize) {
  const fs::path dir = suiteDir("pngsuite");
  if (dir.empty()) GTEST_SKIP() << kNoImages;
  const auto sizes = listedSizes(dir / "ref_results.csv");
  const std::vector<fs::path> files = filesIn(dir / "16bit", ".png");
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const auto listed = sizes.find(file.filename().string());
    // Must stop the test, not merely record a failure, because listed is dereferenced below.
    ASSERT_NE(listed, sizes.end()) << file.filename();
    const std::optional<Pixels> got = decode(file.string());
    ASSERT_TRUE(got) << file.filename() << " was refused";
    EXPECT_EQ(std::make_pair(got->width, got->height), listed->second) << file.filename();
  }
}

TEST(ImageSuitePng, CorruptFilesAreRefused) {
  const fs::path dir = suiteDir("pngsuite");
  if (dir.empty()) GTEST_SKIP() << kNoImages;
  const std::vector<fs::path> files = filesIn(dir / "corrupt", ".png");
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) EXPECT_FALSE(decode(file.string())) << file.filename();
}

// Apple's CgBI files are not standard PNG; refusing them is fine, misreading their size is not.
TEST(ImageSuitePng, AppleCgbiFilesAreRefusedOrDecodedWithTheirSize) {
  const fs::path dir = suiteDir("pngsuite");
  if (dir.empty()) GTEST_SKIP() << kNoImages;
  const auto sizes = listedSizes(dir / "ref_results.csv");
  for (const fs::path& file : filesIn(dir / "iphone", ".png")) {
    if (const std::optional<Pixels> got = decode(file.string())) {
      const auto listed = sizes.find(file.filename().string());
      ASSERT_NE(listed, sizes.end()) << file.filename();
      EXPECT_EQ(std::make_pair(got->width, got->height), listed->second) << file.filename();
    }
  }
}

// Every cut of a file that decodes whole must be refused.
void expectCutCopiesRefused(const std::string& name, const std::string& bytes) {
  // A failed ASSERT returns from this helper alone, so a caller looping over files still goes on
  // to the next one.
  TempDir dir;
  const std::string whole = dir.file("whole");
  writeFile(whole, bytes);
  // If the whole file did not decode, the refusals below would say nothing about the cuts.
  ASSERT_TRUE(decode(whole)) << name << " does not decode whole";
  const size_t n = bytes.size();
  for (size_t cut :
       {size_t{1}, size_t{14}, size_t{30}, size_t{60}, size_t{120}, n / 4, n / 2, 3 * n / 4, n - 2, n - 1}) {
    // Short files make some cuts meaningless: with n = 100 the cut at 120 is dropped. With n = 1,
    // n - 2 wraps round to a huge size_t and is dropped as well.
    if (cut == 0 || cut >= n) continue;
    const std::string path = dir.file("cut" + std::to_string(cut));
    writeFile(path, bytes.substr(0, cut));
    EXPECT_FALSE(decode(path)) << name << " cut to " << cut << " of " << n << " bytes";
  }
}

TEST(ImageSuiteTruncated, CutSuiteFilesAreRefused) {
  const fs::path shared = sharedDir();
  if (shared.empty()) GTEST_SKIP() << kNoImages;
  const char* const files[] = {
      "bmpsuite/rgb24.bmp",
      "bmpsuite/pal2.bmp",
      "bmpsuite/pal8os2sp.bmp",
      "bmpsuite/pal4rle.bmp",
      "bmpsuite/pal8rle.bmp",
      "bmpsuite/rgb24rle24.bmp",
      "bmpsuite/rgba32.bmp",
      "bmpsuite/rgb16-231.bmp",
      "pngsuite/primary/basn6a08.png",
      "pngsuite/primary/basi3p04.png",
      "pngsuite/16bit/basn2c16.png",
  };
  for (const char* name : files) {
    const fs::path path = shared / "testimages" / name;
    // The shared folder exists at this point, so a missing file is a failure rather than a reason
    // to skip.
    if (!fs::exists(path)) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    expectCutCopiesRefused(name, readFile(path.string()));
  }
}

// A gradient, so that every part of the scan carries data.
std::string makeJpeg(bool progressive) {
  std::vector<unsigned char> rgb(96 * 64 * 3);
  for (unsigned y = 0; y < 64; ++y) {
    for (unsigned x = 0; x < 96; ++x) {
      unsigned char* pixel = &rgb[(y * 96 + x) * 3];
      // The largest values are 95 x 2 = 190, 63 x 3 = 189 and 95 + 63 = 158, so no channel wraps
      // and the gradient stays smooth.
      pixel[0] = static_cast<unsigned char>(x * 2);
      pixel[1] = static_cast<unsigned char>(y * 3);
      pixel[2] = static_cast<unsigned char>((x + y) % 256);
    }
  }
  JpegOptions options;
  options.quality = 90;
  options.progressive = progressive;
  return encodeJpeg(rgb, 96, 64, 3, options);
}

// The shortest cuts matter most here: n - 2 removes the closing end-of-image marker and n - 1
// leaves half of it.
TEST(ImageSuiteTruncated, CutJpegFilesAreRefused) {
  expectCutCopiesRefused("baseline JPEG", makeJpeg(false));
  expectCutCopiesRefused("progressive JPEG", makeJpeg(true));
}

// The defaults describe an uncompressed 4 x 2 image of 8-bit indices with two palette entries, so
// a test sets just the fields it is about. Width and height are signed because a negative height
// means rows stored from the top.
struct BmpLayout {
  std::int32_t width = 4;
  std::int32_t height = 2;
  int bitCount = 8;
  std::uint32_t compression = 0;
  std::uint32_t infoSize = 40;
  std::string masks;  // after the info header
  int paletteSize = 2;
  std::string data;
};

// A file with a Windows info header and a grey palette; the data offset points just past the palette.
std::string bmpFile(const BmpLayout& b) {
  std::string info;
  put32(info, b.infoSize);
  put32(info, static_cast<std::uint32_t>(b.width));
  put32(info, static_cast<std::uint32_t>(b.height));
  put16(info, 1);
  put16(info, static_cast<std::uint32_t>(b.bitCount));
  put32(info, b.compression);
  put32(info, static_cast<std::uint32_t>(b.data.size()));
  put32(info, 2835);
  put32(info, 2835);
  put32(info, static_cast<std::uint32_t>(b.paletteSize));
  put32(info, 0);
  // The fields above fill 40 bytes. A larger infoSize is padded with zeros, a smaller one cuts
  // nothing off, and the padding must come before the masks so that they follow the whole header.
  info.resize(std::max<size_t>(info.size(), b.infoSize), '\0');
  info += b.masks;
  // Spreads the greys evenly from black to white: two entries give 000000 and FFFFFF. The max
  // avoids dividing by zero when there is a single entry.
  for (int i = 0; i < b.paletteSize; ++i)
    put32(info, 0x010101u * static_cast<std::uint32_t>(i * 255 / std::max(1, b.paletteSize - 1)));
  std::string bytes = "BM";
  put32(bytes, static_cast<std::uint32_t>(14 + info.size() + b.data.size()));
  put32(bytes, 0);
  // By default 14 + 40 + 8 = 62, the file header, info header and two palette entries.
  put32(bytes, static_cast<std::uint32_t>(14 + info.size()));
  return bytes + info + b.data;
}

// Rows of 8-bit indices padded to four bytes: 4x2, bottom row first.
BmpLayout plainLayout() {
  BmpLayout b;
  // The explicit length is needed because the first byte is zero, where a plain C string would
  // end.
  b.data = std::string("\0\1\0\1\1\0\1\0", 8);
  return b;
}

// Enough data for every bit count, so that only the header can be at fault; it
// starts with 00 01, an end of bitmap to RLE.
std::string plainFile(int bitCount, std::uint32_t compression) {
  BmpLayout b = plainLayout();
  b.bitCount = bitCount;
  b.compression = compression;
  // Resizing keeps the 8 bytes already there and appends ones. The largest case, 64-bit pixels,
  // needs 4 x 2 x 8 = 64 bytes.
  b.data.resize(64, '\1');
  return bmpFile(b);
}

// The stream must hold its own end codes, since nothing is added to it; the image stays 4 x 2 with
// indices 0 black and 1 white.
BmpLayout rle8Layout(const std::string& stream) {
  BmpLayout b;
  b.compression = 1;
  b.data = stream;
  return b;
}

// 2x1 pixels of 16 bits, with three masks after a 40-byte header.
BmpLayout fieldsLayout(const std::string& masks, const std::string& data) {
  BmpLayout b;
  b.width = 2;
  b.height = 1;
  b.bitCount = 16;
  b.compression = 3;
  b.paletteSize = 0;
  b.masks = masks;
  b.data = data;
  return b;
}

// Works on a copy, so one good file can serve many cases, and calls can be nested to change two
// fields. The offsets used are 10 for the data offset, 14 for the info header size, 18 for width
// and 22 for height.
std::string setField32(std::string bytes, size_t offset, std::uint32_t value) {
  std::string field;
  put32(field, value);
  return bytes.replace(offset, 4, field);
}

TEST(BmpReader, ReadsSmallWellFormedFiles) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::vector<std::uint32_t> expected;  // rows from the top
  };
  BmpLayout topDown = plainLayout();
  // The bytes stay the same; the sign alone makes the first stored row the top one, which swaps
  // the two expected rows.
  topDown.height = -2;
  const std::string masks565("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12);
  const std::uint32_t k0 = 0xFF000000, k1 = 0xFFFFFFFF;
  // In the RLE8 case, 0 3 1 0 1 0 writes white, black, white and a padding byte, and 0 0 ends the
  // bottom row with its fourth pixel unwritten. In the top row, 1 1 writes one white pixel, 0 2 2
  // 0 moves two to the right, 1 0 writes black at x = 3 and 0 1 ends the bitmap. Unwritten pixels
  // are expected as 0, not as palette black.
  const std::vector<Case> cases = {
      {"bottom-up rows", plainLayout(), {k1, k0, k1, k0, k0, k1, k0, k1}},
      {"top-down rows", topDown, {k0, k1, k0, k1, k1, k0, k1, k0}},
      // An absolute run, an early end of line, a run, a delta over two pixels, a run.
      {"RLE8 with skipped pixels",
       rle8Layout(std::string("\0\3\1\0\1\0\0\0\1\1\0\2\2\0\1\0\0\1", 18)),
       {k1, 0, 0, k0, k1, k0, k1, 0}},
      {"16-bit bit fields", fieldsLayout(masks565, std::string("\x1F\x00\xE0\x07", 4)), {0xFF0000FF, 0xFF00FF00}},
  };
  for (const Case& c : cases) {
    const std::optional<Pixels> got = decodeBytes(bmpFile(c.layout));
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->argb, c.expected) << c.name;
  }
}

TEST(BmpReader, RefusesMalformedFiles) {
  const std::string plain = bmpFile(plainLayout());
  // Most header cases are this file with one or two fields changed, so it must decode for their
  // refusal to be due to the change.
  ASSERT_TRUE(decodeBytes(plain));
  const std::string twoPixels(4, '\0');
  // Several cases sit just past a limit: 16385 is refused as a width, while 16384 x 16384 passes
  // the size check and fails for want of data. Height 0x80000000 has no positive counterpart in 32
  // bits. In the 4 x 2 RLE cases, a run of 5 overruns the row, as does 2 + 3; a delta of 3 rows,
  // or two line ends followed by a pixel, lands above the top.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"zero width", setField32(plain, 18, 0)},
      {"zero height", setField32(plain, 22, 0)},
      {"negative width", setField32(plain, 18, 0xFFFFFFFC)},
      {"too wide", setField32(plain, 18, 16385)},
      {"too tall when top-down", setField32(plain, 22, static_cast<std::uint32_t>(-16385))},
      {"allowed size but no data for it", setField32(setField32(plain, 18, 16384), 22, 16384)},
      {"most negative height", setField32(plain, 22, 0x80000000)},
      {"bit count 3", plainFile(3, 0)},
      {"bit count 0", plainFile(0, 0)},
      {"bit count 64", plainFile(64, 0)},
      {"info header size 0", setField32(plain, 14, 0)},
      {"info header size 200", setField32(plain, 14, 200)},
      {"info header size past the file", setField32(plain, 14, 124)},
      {"data offset past the file", setField32(plain, 10, static_cast<std::uint32_t>(plain.size() + 1))},
      {"data offset inside the header", setField32(plain, 10, 20)},
      {"rows one byte short", plain.substr(0, plain.size() - 1)},
      {"embedded JPEG", plainFile(24, 4)},
      {"embedded PNG", plainFile(24, 5)},
      {"RLE8 on 4-bit pixels", plainFile(4, 1)},
      {"bit fields on 8-bit pixels", plainFile(8, 3)},
      {"RLE run past the right edge", bmpFile(rle8Layout(std::string("\5\1\0\1", 4)))},
      {"RLE absolute run past the right edge", bmpFile(rle8Layout(std::string("\2\1\0\3\1\1\1\0\0\1", 10)))},
      {"RLE delta past the top", bmpFile(rle8Layout(std::string("\0\2\0\3\0\1", 6)))},
      {"RLE pixels above the top", bmpFile(rle8Layout(std::string("\0\0\0\0\1\1\0\1", 8)))},
      {"RLE without an end", bmpFile(rle8Layout(std::string("\4\1\0\0\4\0\0\0", 8)))},
      {"RLE cut inside an absolute run", bmpFile(rle8Layout(std::string("\0\4\1\0", 4)))},
      {"RLE cut inside a delta", bmpFile(rle8Layout(std::string("\0\2\1", 3)))},
      {"mask with a hole", bmpFile(fieldsLayout(std::string("\x0F\xF0\0\0\xE0\x07\0\0\x1F\0\0\0", 12), twoPixels))},
      {"mask beyond the pixel", bmpFile(fieldsLayout(std::string("\0\0\x01\0\xE0\x07\0\0\x1F\0\0\0", 12), twoPixels))},
      {"no masks at all", bmpFile(fieldsLayout(std::string(12, '\0'), twoPixels))},
      {"masks cut off", bmpFile(fieldsLayout("", ""))},
  };
  for (const auto& c : cases) EXPECT_FALSE(decodeBytes(c.bytes)) << c.name;
}

}  // namespace
