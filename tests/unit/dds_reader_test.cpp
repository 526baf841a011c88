#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/readers/image_readers.h"
#include "support/byte_writer.h"
#include "support/reader_bytes.h"
#include "support/test_support.h"

namespace {

constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlphaOnly = 0x2;
constexpr std::uint32_t kFourCc = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;

struct Header {
  std::uint32_t width = 4;
  std::uint32_t height = 4;
  std::uint32_t flags = 0;
  std::string fourCc = std::string(4, '\0');
  std::uint32_t bitCount = 0;
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// Magic and the 124-byte header, filled the way common writers do; the pitch
// is deliberately wrong, as it often is in the wild.
std::string ddsHeader(const Header& h) {
  std::string bytes = "DDS ";
  put32(bytes, 124);
  put32(bytes, 0x1007);  // caps, height, width, pixel format
  put32(bytes, h.height);
  put32(bytes, h.width);
  put32(bytes, 12345);
  put32(bytes, 0);  // depth
  put32(bytes, 1);  // mip count
  for (int i = 0; i < 11; ++i) put32(bytes, 0);
  put32(bytes, 32);
  put32(bytes, h.flags);
  bytes += h.fourCc;
  put32(bytes, h.bitCount);
  put32(bytes, h.red);
  put32(bytes, h.green);
  put32(bytes, h.blue);
  put32(bytes, h.alpha);
  put32(bytes, 0x1000);  // texture caps
  for (int i = 0; i < 4; ++i) put32(bytes, 0);
  return bytes;
}

Header compressed(const char* code, std::uint32_t width = 4, std::uint32_t height = 4) {
  Header h;
  h.width = width;
  h.height = height;
  h.flags = kFourCc;
  h.fourCc = code;
  return h;
}

// Little-endian pixels of the given byte size each.
std::string packPixels(const std::vector<std::uint32_t>& values, int bytesPerPixel) {
  std::string bytes;
  for (std::uint32_t v : values) {
    for (int i = 0; i < bytesPerPixel; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// A BC1-style colour block: two 5:6:5 endpoints and one 2-bit index per texel, row by row.
std::string colourBlock(std::uint16_t c0, std::uint16_t c1, const std::vector<int>& indices) {
  std::string bytes;
  bytes.push_back(static_cast<char>(c0 & 0xFF));
  bytes.push_back(static_cast<char>(c0 >> 8));
  bytes.push_back(static_cast<char>(c1 & 0xFF));
  bytes.push_back(static_cast<char>(c1 >> 8));
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(indices[i]) << (2 * i);
  put32(bytes, bits);
  return bytes;
}

std::string bc3AlphaBlock(std::uint8_t a0, std::uint8_t a1, const std::vector<int>& indices) {
  std::string bytes;
  bytes.push_back(static_cast<char>(a0));
  bytes.push_back(static_cast<char>(a1));
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint64_t>(indices[i]) << (3 * i);
  for (int i = 0; i < 6; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return bytes;
}

std::vector<int> sameIndex(int index) { return std::vector<int>(16, index); }

Decoded decodeBytes(const std::string& bytes) { return decodeBytesWith(readDds, bytes); }

struct MaskedCase {
  const char* name;
  std::uint32_t flags;
  std::uint32_t bitCount;
  std::uint32_t red, green, blue, alpha;
  std::vector<std::uint32_t> stored;  // one per pixel, low bytes first in the file
  std::vector<std::uint32_t> expected;
};

TEST(DdsReader, DecodesUncompressedFormatsScalingEachChannelToEightBits) {
  const std::vector<MaskedCase> cases = {
      {"R5G6B5", kRgb, 16, 0xF800, 0x07E0, 0x001F, 0,
       {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8000, 0x0020},
       {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF840000, 0xFF000400}},
      // The padding bit is no alpha.
      {"X1R5G5B5", kRgb, 16, 0x7C00, 0x03E0, 0x001F, 0, {0x7FFF, 0x8000}, {0xFFFFFFFF, 0xFF000000}},
      {"A1R5G5B5", kRgb | kAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, {0x8000, 0x7C00},
       {0xFF000000, 0x00FF0000}},
      {"A4R4G4B4", kRgb | kAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, {0xF00F, 0x1234},
       {0xFF0000FF, 0x11223344}},
      {"R3G3B2", kRgb, 8, 0xE0, 0x1C, 0x03, 0, {0xE0, 0x03, 0x04}, {0xFFFF0000, 0xFF0000FF, 0xFF002400}},
      {"R8G8B8", kRgb, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0, {0x112233, 0xFFFFFF}, {0xFF112233, 0xFFFFFFFF}},
      {"A8R8G8B8", kRgb | kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {0x80112233, 0x00FFFFFF},
       {0x80112233, 0x00FFFFFF}},
      // A mask without the alpha flag is ignored, as X8R8G8B8 writers often leave one.
      {"X8R8G8B8", kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {0x00112233}, {0xFF112233}},
      {"A8B8G8R8", kRgb | kAlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {0x80332211}, {0x80112233}},
      {"A2R10G10B10", kRgb | kAlphaPixels, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000,
       {3u << 30 | 1023u << 20 | 512u << 10, 1u << 30 | 1023u}, {0xFFFF8000, 0x550000FF}},
      // No blue mask: blue reads as nothing.
      {"G16R16", kRgb, 32, 0x0000FFFF, 0xFFFF0000, 0, 0, {0xABCD1234}, {0xFF12AB00}},
      {"L8", kLuminance, 8, 0xFF, 0, 0, 0, {0x00, 0x7F, 0xFF}, {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}},
      {"A4L4", kLuminance | kAlphaPixels, 8, 0x0F, 0, 0, 0xF0, {0x3C}, {0x33CCCCCC}},
      {"A8L8", kLuminance | kAlphaPixels, 16, 0xFF, 0, 0, 0xFF00, {0x8040}, {0x80404040}},
      // Wide channels keep their top bits rather than rounding.
      {"L16", kLuminance, 16, 0xFFFF, 0, 0, 0, {0xABCD, 0xFFFF, 0x00FF}, {0xFFABABAB, 0xFFFFFFFF, 0xFF000000}},
      // Alpha-only surfaces come out white under their alpha.
      {"A8", kAlphaOnly, 8, 0, 0, 0, 0xFF, {0x80, 0x00}, {0x80FFFFFF, 0x00FFFFFF}},
  };
  for (const MaskedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same pixels twice, as two rows, so a wrong row stride shows.
    Header h;
    h.width = static_cast<std::uint32_t>(c.stored.size());
    h.height = 2;
    h.flags = c.flags;
    h.bitCount = c.bitCount;
    h.red = c.red;
    h.green = c.green;
    h.blue = c.blue;
    h.alpha = c.alpha;
    std::string row = packPixels(c.stored, static_cast<int>(c.bitCount / 8));
    Decoded d = decodeBytes(ddsHeader(h) + row + row);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, static_cast<int>(c.stored.size()));
    ASSERT_EQ(d.height, 2);
    std::vector<std::uint32_t> twice = c.expected;
    twice.insert(twice.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(d.pixels, twice);
  }
}

TEST(DdsReader, KeepsRowsInFileOrderWithoutPadding) {
  // 24-bit rows of 3 pixels are 9 bytes: no alignment to 4.
  Header h;
  h.width = 3;
  h.height = 2;
  h.flags = kRgb;
  h.bitCount = 24;
  h.red = 0xFF0000;
  h.green = 0xFF00;
  h.blue = 0xFF;
  std::vector<std::uint32_t> values = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  Decoded d = decodeBytes(ddsHeader(h) + packPixels(values, 3));
  ASSERT_TRUE(d.ok);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t v : values) expected.push_back(0xFF000000 | v);
  EXPECT_EQ(d.pixels, expected);
}

// Endpoints red 0xF800 and blue 0x001F expand to (255,0,0) and (0,0,255);
// the thirds between them are (170,0,85) and (85,0,170).
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kRedThird = 0xFFAA0055;
constexpr std::uint32_t kBlueThird = 0xFF5500AA;

TEST(DdsReader, Bc1OpaqueBlockInterpolatesFourColours) {
  const struct {
    const char* name;
    std::uint16_t c0, c1;
    std::uint32_t palette[4];
  } cases[] = {
      {"red and blue", 0xF800, 0x001F, {kRed, kBlue, kRedThird, kBlueThird}},
      // Grey (132,130,132) and black: thirds round to nearest, so green's
      // 260/3 gives 87 and 130/3 gives 43.
      {"grey and black", 0x8410, 0x0000, {0xFF848284, 0xFF000000, 0xFF585758, 0xFF2C2B2C}},
  };
  // Rows: indices 0 1 2 3, then 3 2 1 0, then all 0, then all 3.
  std::vector<int> indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 3, 3, 3, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = decodeBytes(ddsHeader(compressed("DXT1")) + colourBlock(c.c0, c.c1, indices));
    ASSERT_TRUE(d.ok);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.pixels[i], c.palette[indices[i]]) << "texel " << i;
  }
}

TEST(DdsReader, Bc1PunchThroughBlockHasHalfwayColourAndTransparentBlack) {
  // Blue 0x001F is below grey 0x8410, which expands to (132,130,132) by bit
  // replication; halfway is (66,65,193).
  std::vector<int> indices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  Decoded d = decodeBytes(ddsHeader(compressed("DXT1")) + colourBlock(0x001F, 0x8410, indices));
  ASSERT_TRUE(d.ok);
  const std::uint32_t palette[4] = {kBlue, 0xFF848284, 0xFF4241C1, 0x00000000};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.pixels[i], palette[indices[i]]) << "texel " << i;

  // Equal endpoints count as the three-colour mode too.
  Decoded equal = decodeBytes(ddsHeader(compressed("DXT1")) + colourBlock(0xFFFF, 0xFFFF, sameIndex(3)));
  ASSERT_TRUE(equal.ok);
  EXPECT_EQ(equal.pixels, std::vector<std::uint32_t>(16, 0x00000000));
}

TEST(DdsReader, Bc2TakesExplicitFourBitAlphaAndAlwaysFourColours) {
  for (const char* code : {"DXT2", "DXT3"}) {
    SCOPED_TRACE(code);
    // Texel i has alpha nibble i; the colour endpoints are in the order that
    // would mean punch-through in DXT1, which BC2 does not have.
    std::string alpha;
    for (int k = 0; k < 8; ++k) alpha.push_back(static_cast<char>((2 * k) | (2 * k + 1) << 4));
    Decoded d = decodeBytes(ddsHeader(compressed(code)) + alpha + colourBlock(0x001F, 0xF800, sameIndex(3)));
    ASSERT_TRUE(d.ok);
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(d.pixels[i], (i * 17) << 24 | 0xAA0055) << "texel " << i;
  }
}

TEST(DdsReader, Bc3InterpolatesAlphaInBothModes) {
  struct AlphaCase {
    const char* name;
    std::uint8_t a0, a1;
    std::uint32_t table[8];
  };
  const AlphaCase cases[] = {
      // a0 > a1: six values between, (6*a0 + a1)/7 and so on.
      {"eight values", 255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
      // a0 <= a1: four values between, (4*a0 + a1)/5 and so on, then 0 and 255.
      {"six values", 40, 200, {40, 200, 72, 104, 136, 168, 0, 255}},
      {"equal ends", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
  };
  std::vector<int> indices;
  for (int i = 0; i < 16; ++i) indices.push_back(i % 8);
  for (const char* code : {"DXT4", "DXT5"}) {
    for (const AlphaCase& c : cases) {
      SCOPED_TRACE(std::string(code) + " " + c.name);
      // White endpoints in DXT1's punch-through order: index 3 must still be white.
      std::string bytes = ddsHeader(compressed(code)) + bc3AlphaBlock(c.a0, c.a1, indices) +
                          colourBlock(0xFFFF, 0xFFFF, sameIndex(3));
      Decoded d = decodeBytes(bytes);
      ASSERT_TRUE(d.ok);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(d.pixels[i], c.table[i % 8] << 24 | 0xFFFFFF) << "texel " << i;
    }
  }
}

TEST(DdsReader, BlocksCoverSizesThatAreNoMultipleOfFour) {
  // 5x3 takes two blocks side by side: red on the left, green on the right.
  std::string data = colourBlock(0xF800, 0x0000, sameIndex(0)) + colourBlock(0xFFFF, 0x07E0, sameIndex(1));
  Decoded d = decodeBytes(ddsHeader(compressed("DXT1", 5, 3)) + data);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, 5);
  ASSERT_EQ(d.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(d.pixels[y * 5 + x], x < 4 ? kRed : 0xFF00FF00u) << x << "," << y;
  }
}

TEST(DdsReader, IgnoresFurtherMipLevels) {
  // A 4x4 top level followed by its 2x2 and 1x1 levels.
  std::string bytes = ddsHeader(compressed("DXT1")) + colourBlock(0xF800, 0, sameIndex(0)) +
                      colourBlock(0x001F, 0, sameIndex(0)) + colourBlock(0x07E0, 0, sameIndex(0));
  Decoded d = decodeBytes(bytes);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, std::vector<std::uint32_t>(16, kRed));
}

TEST(DdsReader, DecodeImageFileReachesTheDdsReader) {
  TempDir dir;
  std::string path = dir.file("sprite.dds");
  writeFile(path, ddsHeader(compressed("DXT1", 2, 2)) + colourBlock(0x001F, 0xF800, sameIndex(0)));
  DecodedImage image;
  ASSERT_TRUE(decodeImageFile(path.c_str(), image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels[3], kBlue);
  releasePixels(image.pixels, image.width, image.height);
}

TEST(DdsReader, RefusesBrokenOrUnsupportedFiles) {
  const std::string block = colourBlock(0xF800, 0x001F, sameIndex(0));
  Header rgb;
  rgb.width = 2;
  rgb.height = 2;
  rgb.flags = kRgb;
  rgb.bitCount = 32;
  rgb.red = 0xFF0000;
  rgb.green = 0xFF00;
  rgb.blue = 0xFF;
  const std::string rgbPixels(16, '\x7F');

  auto withRgb = [&](auto change) {
    Header h = rgb;
    change(h);
    return ddsHeader(h) + std::string(64, '\x7F');
  };
  std::string badMagic = ddsHeader(compressed("DXT1")) + block;
  badMagic[3] = 'X';
  std::string badHeaderSize = ddsHeader(compressed("DXT1")) + block;
  badHeaderSize[4] = 100;
  std::string badFormatSize = ddsHeader(compressed("DXT1")) + block;
  badFormatSize[76] = 24;

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated header", ddsHeader(compressed("DXT1")).substr(0, 100)},
      {"bad magic", badMagic},
      {"header size not 124", badHeaderSize},
      {"pixel format size not 32", badFormatSize},
      {"truncated blocks", ddsHeader(compressed("DXT1", 8, 4)) + block},
      {"truncated pixels", ddsHeader(rgb) + rgbPixels.substr(0, 15)},
      {"zero width", ddsHeader(compressed("DXT1", 0, 4)) + block},
      {"zero height", ddsHeader(compressed("DXT1", 4, 0)) + block},
      {"width 20000", ddsHeader(compressed("DXT1", 20000, 4)) + block},
      {"largest size without its data", ddsHeader(compressed("DXT1", 16384, 16384)) + block},
      {"width near 2^32", ddsHeader(compressed("DXT1", 0xFFFFFFFF, 4)) + block},
      {"unknown fourcc", ddsHeader(compressed("ATI2")) + block + block},
      {"DX10", ddsHeader(compressed("DX10")) + std::string(20, '\0') + block + block},
      {"bit count 12", withRgb([](Header& h) { h.bitCount = 12; })},
      {"bit count 0", withRgb([](Header& h) { h.bitCount = 0; })},
      {"all masks zero", withRgb([](Header& h) { h.red = h.green = h.blue = 0; })},
      {"mask with a hole", withRgb([](Header& h) { h.red = 0xFF00FF; })},
      {"mask beyond the pixel", withRgb([](Header& h) {
         h.bitCount = 16;
         h.red = 0xFF0000;
       })},
      {"luminance of 24 bits", withRgb([](Header& h) {
         h.flags = kLuminance;
         h.bitCount = 24;
       })},
      {"luminance without mask", withRgb([](Header& h) {
         h.flags = kLuminance;
         h.bitCount = 8;
         h.red = 0;
       })},
      {"alpha only of 16 bits", withRgb([](Header& h) {
         h.flags = kAlphaOnly;
         h.bitCount = 16;
         h.alpha = 0xFF00;
       })},
      {"alpha only without mask", withRgb([](Header& h) {
         h.flags = kAlphaOnly;
         h.bitCount = 8;
       })},
      {"no known kind", withRgb([](Header& h) { h.flags = 0x200; })},  // YUV
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeBytes(c.bytes).ok);
  }
}

}  // namespace
