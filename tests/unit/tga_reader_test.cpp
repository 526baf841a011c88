// The TGA reader on small files made here: every image type, raw and
// run-length, from each of the four corners, in every depth, against the
// pixels each file must give; then the files it must refuse.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/readers/image_readers.h"
#include "support/reader_bytes.h"
#include "support/test_support.h"

namespace {

constexpr int kColourMapped = 1;
constexpr int kTrueColour = 2;
constexpr int kGrey = 3;

void putValue(std::string& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Four stored values of one depth and the colours they must read as.
struct Depth {
  const char* name;
  int bits;
  int attributeBits;
  std::array<std::uint32_t, 4> stored;
  std::array<std::uint32_t, 4> expected;
};

const Depth kGrey8{"grey 8", 8, 0, {0x00, 0x40, 0x99, 0xFF}, {0xFF000000, 0xFF404040, 0xFF999999, 0xFFFFFFFF}};
// 15 bits: the top bit means nothing. Five bits of 16 read as 132.
const Depth kColour15{"15-bit", 15, 0, {0x0000, 0x7C00, 0x83E0, 0x4210},
                      {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF848484}};
// 16 bits with one attribute bit: the top bit is alpha.
const Depth kColour16{"16-bit", 16, 1, {0x801F, 0x7C00, 0xFFFF, 0x0421},
                      {0xFF0000FF, 0x00FF0000, 0xFFFFFFFF, 0x00080808}};
const Depth kColour24{"24-bit", 24, 0, {0x123456, 0xABCDEF, 0x000000, 0xFFFFFF},
                      {0xFF123456, 0xFFABCDEF, 0xFF000000, 0xFFFFFFFF}};
const Depth kColour32{"32-bit", 32, 8, {0x80123456, 0x00ABCDEF, 0xFF000000, 0x7F7F7F7F},
                      {0x80123456, 0x00ABCDEF, 0xFF000000, 0x7F7F7F7F}};

// The picture, as indices into a depth's four values: 4 x 3, with runs that
// go on across row ends in some stored orders.
constexpr int kWidth = 4;
constexpr int kHeight = 3;
constexpr int kPicture[kHeight][kWidth] = {{0, 0, 1, 2}, {2, 2, 2, 3}, {3, 0, 1, 1}};

struct Layout {
  int kind = kTrueColour;
  bool runLength = false;
  bool rightToLeft = false;
  bool topDown = false;
  Depth depth = kColour24;  // of the pixels, or of the colour map's entries
  int mapFirst = 5;         // colour-mapped: the index of the map's first entry
};

// The values in file order: rows from the stored corner.
std::vector<std::uint32_t> storedOrder(const Layout& l, const std::vector<std::uint32_t>& values) {
  std::vector<std::uint32_t> order;
  for (int row = 0; row < kHeight; ++row) {
    const int y = l.topDown ? row : kHeight - 1 - row;
    for (int column = 0; column < kWidth; ++column) {
      const int x = l.rightToLeft ? kWidth - 1 - column : column;
      order.push_back(values[kPicture[y][x]]);
    }
  }
  return order;
}

// Runs of two or more equal values become run packets, the rest raw packets;
// neither stops at a row end.
std::string runLengthEncode(const std::vector<std::uint32_t>& values, int bytes) {
  std::string out;
  size_t i = 0;
  while (i < values.size()) {
    size_t run = 1;
    while (i + run < values.size() && values[i + run] == values[i] && run < 128) ++run;
    if (run >= 2) {
      out.push_back(static_cast<char>(0x80 | (run - 1)));
      putValue(out, values[i], bytes);
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < values.size() && raw < 128 &&
           (i + raw + 1 >= values.size() || values[i + raw] != values[i + raw + 1])) {
      ++raw;
    }
    out.push_back(static_cast<char>(raw - 1));
    for (size_t k = 0; k < raw; ++k) putValue(out, values[i + k], bytes);
    i += raw;
  }
  return out;
}

std::string header(int idLength, int mapType, int type, int mapFirst, int mapLength, int mapBits, int width,
                   int height, int bits, int descriptor) {
  std::string h;
  h.push_back(static_cast<char>(idLength));
  h.push_back(static_cast<char>(mapType));
  h.push_back(static_cast<char>(type));
  putValue(h, static_cast<std::uint32_t>(mapFirst), 2);
  putValue(h, static_cast<std::uint32_t>(mapLength), 2);
  h.push_back(static_cast<char>(mapBits));
  putValue(h, 0, 4);  // x and y origin: ignored
  putValue(h, static_cast<std::uint32_t>(width), 2);
  putValue(h, static_cast<std::uint32_t>(height), 2);
  h.push_back(static_cast<char>(bits));
  h.push_back(static_cast<char>(descriptor));
  return h;
}

// A whole file: header, a three-byte image id, the colour map, the pixels.
std::string tgaFile(const Layout& l) {
  const int type = l.kind + (l.runLength ? 8 : 0);
  const int descriptor = l.depth.attributeBits | (l.rightToLeft ? 0x10 : 0) | (l.topDown ? 0x20 : 0);
  const bool mapped = l.kind == kColourMapped;
  const int pixelBits = mapped ? 8 : l.depth.bits;
  const int pixelBytes = (pixelBits + 7) / 8;
  std::string file = header(3, mapped ? 1 : 0, type, mapped ? l.mapFirst : 0, mapped ? 4 : 0,
                            mapped ? l.depth.bits : 0, kWidth, kHeight, pixelBits, descriptor);
  file += "id!";
  std::vector<std::uint32_t> values(l.depth.stored.begin(), l.depth.stored.end());
  if (mapped) {
    for (std::uint32_t entry : l.depth.stored) putValue(file, entry, (l.depth.bits + 7) / 8);
    for (int i = 0; i < 4; ++i) values[i] = static_cast<std::uint32_t>(l.mapFirst + i);
  }
  const std::vector<std::uint32_t> order = storedOrder(l, values);
  if (l.runLength) return file + runLengthEncode(order, pixelBytes);
  for (std::uint32_t v : order) putValue(file, v, pixelBytes);
  return file;
}

Decoded decodeBytes(const std::string& bytes) { return decodeBytesWith(readTga, bytes); }

std::vector<std::uint32_t> expectedPixels(const Depth& depth) {
  std::vector<std::uint32_t> pixels;
  for (const auto& row : kPicture) {
    for (int index : row) pixels.push_back(depth.expected[index]);
  }
  return pixels;
}

TEST(TgaReader, EveryTypeOriginAndDepthGivesItsPixels) {
  struct Kind {
    int kind;
    std::vector<Depth> depths;
  };
  const Kind kinds[] = {
      {kColourMapped, {kColour15, kColour16, kColour24, kColour32}},
      {kTrueColour, {kColour15, kColour16, kColour24, kColour32}},
      {kGrey, {kGrey8}},
  };
  int files = 0;
  for (const Kind& kind : kinds) {
    for (const Depth& depth : kind.depths) {
      for (bool runLength : {false, true}) {
        for (int corner = 0; corner < 4; ++corner) {
          Layout l;
          l.kind = kind.kind;
          l.runLength = runLength;
          l.rightToLeft = corner & 1;
          l.topDown = corner & 2;
          l.depth = depth;
          SCOPED_TRACE(testing::Message() << "type " << kind.kind + (runLength ? 8 : 0) << ", " << depth.name
                                          << (l.topDown ? ", top" : ", bottom")
                                          << (l.rightToLeft ? " right" : " left"));
          const Decoded d = decodeBytes(tgaFile(l));
          ASSERT_TRUE(d.ok);
          EXPECT_EQ(d.width, kWidth);
          EXPECT_EQ(d.height, kHeight);
          EXPECT_EQ(d.pixels, expectedPixels(depth));
          ++files;
        }
      }
    }
  }
  EXPECT_EQ(files, 72);
}

// The map's first-entry index shifts every index; 0 is a common case, and a
// map may hold entries no pixel uses.
TEST(TgaReader, ColourMapIndicesCountFromTheFirstEntryIndex) {
  for (int first : {0, 1, 250}) {
    Layout l;
    l.kind = kColourMapped;
    l.mapFirst = first;
    const Decoded d = decodeBytes(tgaFile(l));
    ASSERT_TRUE(d.ok) << first;
    EXPECT_EQ(d.pixels, expectedPixels(kColour24)) << first;
  }
}

// One run packet for the whole image, and one raw packet ending mid-row, in
// a file with data after the pixels (TGA 2.0 footers), which is ignored.
TEST(TgaReader, PacketsRunAcrossRows) {
  std::string file = header(0, 0, 10, 0, 0, 0, 3, 3, 24, 0x20);
  file.push_back(static_cast<char>(0x80 | 7));
  putValue(file, 0x102030, 3);
  file.push_back(0);
  putValue(file, 0x405060, 3);
  file += std::string(26, 'F');
  const Decoded d = decodeBytes(file);
  ASSERT_TRUE(d.ok);
  std::vector<std::uint32_t> expected(9, 0xFF102030);
  expected[8] = 0xFF405060;
  EXPECT_EQ(d.pixels, expected);
}

// Writers often leave alpha at zero everywhere: such an image is opaque. One
// pixel with alpha keeps every pixel's own.
TEST(TgaReader, AlphaZeroEverywhereMeansOpaque) {
  struct Case {
    const char* what;
    int kind;
    Depth depth;
  };
  const Depth zero32{"32-bit", 32, 8, {0x00123456, 0x00ABCDEF, 0x00000000, 0x007F7F7F},
                     {0xFF123456, 0xFFABCDEF, 0xFF000000, 0xFF7F7F7F}};
  const Depth zero16{"16-bit", 16, 1, {0x001F, 0x7C00, 0x7FFF, 0x0421},
                     {0xFF0000FF, 0xFFFF0000, 0xFFFFFFFF, 0xFF080808}};
  Depth oneAlpha = zero32;
  oneAlpha.stored[3] = 0x017F7F7F;
  oneAlpha.expected = {0x00123456, 0x00ABCDEF, 0x00000000, 0x017F7F7F};
  const Case cases[] = {
      {"32-bit true colour", kTrueColour, zero32},
      {"16-bit true colour", kTrueColour, zero16},
      {"32-bit map entries", kColourMapped, zero32},
      {"16-bit map entries", kColourMapped, zero16},
      {"one pixel with alpha", kTrueColour, oneAlpha},
  };
  for (const Case& c : cases) {
    Layout l;
    l.kind = c.kind;
    l.depth = c.depth;
    const Decoded d = decodeBytes(tgaFile(l));
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.pixels, expectedPixels(c.depth)) << c.what;
  }
}

// 16-bit pixels without attribute bits have no alpha: the top bit is ignored.
TEST(TgaReader, SixteenBitsWithoutAttributeBitsAreOpaque) {
  Depth depth = kColour16;
  depth.attributeBits = 0;
  depth.expected = {0xFF0000FF, 0xFFFF0000, 0xFFFFFFFF, 0xFF080808};
  Layout l;
  l.depth = depth;
  const Decoded d = decodeBytes(tgaFile(l));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, expectedPixels(depth));
}

TEST(TgaReader, RefusesDamagedAndUnknownFiles) {
  Layout mapped;
  mapped.kind = kColourMapped;
  const std::string goodMapped = tgaFile(mapped);
  const size_t mappedPixels = goodMapped.size() - kWidth * kHeight;  // one byte per index
  std::string pastMap = goodMapped;
  pastMap[mappedPixels + 5] = static_cast<char>(mapped.mapFirst + 4);
  std::string beforeMap = goodMapped;
  beforeMap[mappedPixels + 5] = static_cast<char>(mapped.mapFirst - 1);

  Layout rle;
  rle.runLength = true;
  const std::string goodRle = tgaFile(rle);
  // A run of 2 more pixels than the image holds.
  std::string packetPast = goodRle;
  packetPast.push_back(static_cast<char>(0x81));
  putValue(packetPast, 0, 3);
  std::string longRun = header(0, 0, 10, 0, 0, 0, 2, 2, 24, 0);
  longRun.push_back(static_cast<char>(0x80 | 4));
  putValue(longRun, 0x112233, 3);
  std::string longRaw = header(0, 0, 10, 0, 0, 0, 2, 1, 8, 0);
  longRaw.push_back(static_cast<char>(2));
  longRaw += std::string(3 + 100, '\x10');  // enough bytes, but the packet is too long

  Layout raw;
  const std::string goodRaw = tgaFile(raw);
  const Decoded sanity = decodeBytes(goodRaw);
  ASSERT_TRUE(sanity.ok);
  ASSERT_TRUE(decodeBytes(goodRle).ok);
  ASSERT_TRUE(decodeBytes(goodMapped).ok);
  // A long RLE file whose last packets are missing: the header alone cannot tell.
  std::string rleCut = header(0, 0, 10, 0, 0, 0, 256, 256, 24, 0);
  for (int i = 0; i < 256 * 256 / 128 - 1; ++i) {
    rleCut.push_back(static_cast<char>(0xFF));
    putValue(rleCut, static_cast<std::uint32_t>(i), 3);
  }
  rleCut += std::string(200, '\0');  // raw packets of one pixel: more bytes than the least, still short

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"map index past the map", pastMap},
      {"map index before the first entry", beforeMap},
      {"run packet past the image", longRun},
      {"raw packet past the image", longRaw},
      {"raw pixels ending early", goodRaw.substr(0, goodRaw.size() - 1)},
      {"run-length data ending early", goodRle.substr(0, goodRle.size() - 1)},
      {"run-length data ending after many packets", rleCut},
      {"colour map ending early", goodMapped.substr(0, 18 + 3 + 5)},
      {"header only", header(0, 0, 2, 0, 0, 0, 4, 4, 24, 0)},
      {"header cut", goodRaw.substr(0, 10)},
      {"empty file", ""},
      {"no image data (type 0)", header(0, 0, 0, 0, 0, 0, 1, 1, 24, 0) + "abc"},
      {"unknown type 4", header(0, 0, 4, 0, 0, 0, 1, 1, 24, 0) + "abc"},
      {"Huffman type 32", header(0, 1, 32, 0, 2, 24, 1, 1, 8, 0) + std::string(7, '\0')},
      {"colour map type 2", header(0, 2, 2, 0, 0, 0, 1, 1, 24, 0) + "abc"},
      {"colour-mapped without a map", header(0, 0, 1, 0, 0, 0, 1, 1, 8, 0) + "a"},
      {"colour map of 8-bit entries", header(0, 1, 1, 0, 1, 8, 1, 1, 8, 0) + "aa"},
      {"true colour of 8 bits", header(0, 0, 2, 0, 0, 0, 1, 1, 8, 0) + "a"},
      {"grey of 16 bits", header(0, 0, 3, 0, 0, 0, 1, 1, 16, 0) + "ab"},
      {"zero width", header(0, 0, 2, 0, 0, 0, 0, 1, 24, 0) + "abc"},
      {"zero height", header(0, 0, 2, 0, 0, 0, 1, 0, 24, 0) + "abc"},
      {"16384 x 16384 with a few bytes", header(0, 0, 10, 0, 0, 0, 16384, 16384, 32, 0) + std::string(64, '\xFF')},
      {"65535 wide", header(0, 0, 3, 0, 0, 0, 65535, 1, 8, 0) + std::string(65535, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(decodeBytes(c.bytes).ok) << c.what;
}

}  // namespace
