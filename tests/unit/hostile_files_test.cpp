// Files made to cost the image readers far more than their size: data
// going on after the image, hundreds of scans, damaged data in a huge image,
// run-length codes that leave almost everything untouched. Each must be
// accepted or refused as its content says, the way any decoder of the format would.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/readers/image_readers.h"
#include "support/byte_writer.h"
#include "support/jpeg_maker.h"
#include "support/test_support.h"

namespace {

// Decodes through the program's image loading; the block is released by the caller.
struct Loaded {
  DecodedImage image;
  bool ok = false;
  ~Loaded() { releasePixels(image.pixels, image.width, image.height); }
};

void load(const std::string& bytes, Loaded& loaded) {
  TempDir dir;
  const std::string path = dir.file("image");
  writeFile(path, bytes);
  loaded.ok = decodeImageFile(path.c_str(), loaded.image);
}

bool loads(const std::string& bytes) {
  Loaded loaded;
  load(bytes, loaded);
  return loaded.ok;
}

// A file of the case tables: what it is, its bytes, and whether it loads.
struct Case {
  const char* what;
  std::string bytes;
  bool accepted;
};

// --- PNG --------------------------------------------------------------------------

std::string chunk(const char* type, const std::string& data) {
  std::string c;
  putBig32(c, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  c += body;
  putBig32(c, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return c;
}

// A 1 x 1 RGBA PNG of 0x80112233 whose compressed data holds extra zero bytes after the row.
std::string pngOfOnePixel(size_t extraZeros) {
  std::string raw("\0\x11\x22\x33\x80", 5);  // filter byte, then R, G, B, A
  raw.append(extraZeros, '\0');
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  std::string ihdr;
  putBig32(ihdr, 1);
  putBig32(ihdr, 1);
  ihdr += std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

TEST(HostileFiles, PngDataBeyondTheLastRowIsNotInflated) {
  // 64 MB of zeros after the one row: the pixel is there, whatever follows.
  Loaded loaded;
  load(pngOfOnePixel(64u << 20), loaded);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.image.width, 1);
  EXPECT_EQ(loaded.image.height, 1);
  EXPECT_EQ(loaded.image.pixels[0], 0x80112233u);
}

// What libpng no longer reads after the rows is still checked as chunks.
TEST(HostileFiles, PngChunksAfterTheRowsMustBeWhole) {
  const std::string good = pngOfOnePixel(1000);
  const size_t iend = good.size() - 12;
  std::string badIdatCrc = good;
  badIdatCrc[iend - 1] = static_cast<char>(badIdatCrc[iend - 1] ^ 1);
  const Case cases[] = {
      {"whole", good, true},
      {"bytes after IEND", good + "trailing bytes", true},
      {"an ancillary chunk after the data", good.substr(0, iend) + chunk("tEXt", "a\0b") + good.substr(iend), true},
      {"the last IDAT's checksum wrong", badIdatCrc, false},
      {"no IEND", good.substr(0, iend), false},
      {"IEND cut", good.substr(0, good.size() - 1), false},
      {"a chunk longer than the file after IDAT", good.substr(0, iend) + chunk("tEXt", "abc").substr(0, 9), false},
  };
  for (const Case& c : cases) EXPECT_EQ(loads(c.bytes), c.accepted) << c.what;
}

// --- JPEG -------------------------------------------------------------------------

// A 16 x 16 grey progressive JPEG of 64 + refined scans: the DC scan, one
// scan per AC coefficient, and a second, refining scan for the first
// `refined` coefficients.
std::string progressiveJpeg(int refined) {
  std::vector<unsigned char> grey(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) grey[y * 16 + x] = static_cast<unsigned char>(x * 16 + y);
  }
  JpegOptions options;
  options.greyScans.push_back({0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) options.greyScans.push_back({k, k, 0, k <= refined ? 1 : 0});
  for (int k = 1; k <= refined; ++k) options.greyScans.push_back({k, k, 1, 0});
  return encodeJpeg(grey, 16, 16, 1, options);
}

TEST(HostileFiles, JpegOfMoreThan100ScansIsRefused) {
  EXPECT_TRUE(loads(progressiveJpeg(0))) << "64 scans";
  EXPECT_TRUE(loads(progressiveJpeg(36))) << "100 scans";
  EXPECT_FALSE(loads(progressiveJpeg(37))) << "101 scans";
  EXPECT_FALSE(loads(progressiveJpeg(63))) << "127 scans";
}

// Damaged entropy data is refused at libjpeg's first warning; bytes between
// segments lose nothing and are read past.
TEST(HostileFiles, JpegWithDamagedDataIsRefused) {
  const std::string good = progressiveJpeg(0);
  ASSERT_TRUE(loads(good));
  const size_t firstScan = good.find("\xFF\xDA");
  const size_t lastScan = good.rfind("\xFF\xDA");
  ASSERT_NE(firstScan, std::string::npos);
  // The first scan's data, all ones: no Huffman code of the standard tables.
  const size_t dataStart = firstScan + 2 + ((static_cast<unsigned char>(good[firstScan + 2]) << 8) |
                                            static_cast<unsigned char>(good[firstScan + 3]));
  std::string badCode = good;
  for (size_t i = dataStart; i + 1 < dataStart + 8; i += 2) {
    badCode[i] = '\xFF';
    badCode[i + 1] = '\0';
  }
  std::string markerInData = good;
  markerInData.insert(dataStart + 1, "\xFF\xD9");
  std::string junkBeforeScan = good;
  junkBeforeScan.insert(firstScan, std::string(3, '\0'));
  // Markers inside a segment's body (a thumbnail, say) are no markers of this image.
  std::string markersInSegment = good;
  markersInSegment.insert(2, std::string("\xFF\xE1\x00\x08\xFF\xD9\xFF\xDA\x00\x02", 10));
  const Case cases[] = {
      {"bad Huffman code", badCode, false},
      {"image end inside the first scan", markerInData, false},
      {"ending inside the last scan", good.substr(0, lastScan + 12), false},
      {"three zero bytes before a scan", junkBeforeScan, true},
      {"an APP1 segment holding markers", markersInSegment, true},
      {"no end-of-image marker", good.substr(0, good.size() - 2), false},
  };
  for (const Case& c : cases) EXPECT_EQ(loads(c.bytes), c.accepted) << c.what;
}

// --- BMP --------------------------------------------------------------------------

// An RLE8 bitmap with a palette of black and white, then the given codes.
std::string rle8Bitmap(int width, int height, const std::string& codes) {
  std::string s = "BM";
  put32(s, static_cast<std::uint32_t>(14 + 40 + 8 + codes.size()));
  put32(s, 0);
  put32(s, 14 + 40 + 8);
  put32(s, 40);
  put32(s, static_cast<std::uint32_t>(width));
  put32(s, static_cast<std::uint32_t>(height));
  put16(s, 1);
  put16(s, 8);
  put32(s, 1);  // RLE8
  put32(s, static_cast<std::uint32_t>(codes.size()));
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 2);
  put32(s, 0);
  put32(s, 0x000000);
  put32(s, 0xFFFFFF);
  return s + codes;
}

TEST(HostileFiles, HugeRunLengthBitmapsTouchOnlyWhatTheyWrite) {
  // 16384 x 16384 with only an end-of-bitmap code: every pixel stays transparent black.
  Loaded empty;
  load(rle8Bitmap(16384, 16384, std::string("\0\1", 2)), empty);
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.image.width, 16384);
  EXPECT_EQ(empty.image.pixels[0], 0u);
  EXPECT_EQ(empty.image.pixels[16384LL * 16384 - 1], 0u);

  // Three white pixels at the bottom left (the first row of the file), then the end.
  Loaded some;
  load(rle8Bitmap(16384, 16384, std::string("\3\1\0\1", 4)), some);
  ASSERT_TRUE(some.ok);
  const long long bottom = 16383LL * 16384;
  EXPECT_EQ(some.image.pixels[bottom + 2], 0xFFFFFFFFu);
  EXPECT_EQ(some.image.pixels[bottom + 3], 0u);

  // Without the end-of-bitmap code the file is cut.
  EXPECT_FALSE(loads(rle8Bitmap(16384, 16384, std::string("\3\1\0\0\4\1", 6))));
  EXPECT_FALSE(loads(rle8Bitmap(16384, 16384, "")));
}

}  // namespace
