// DirectDraw Surface files: the top level of the first surface only, either
// uncompressed with channel masks (RGB, luminance, alpha) or block-compressed
// as DXT1 to DXT5. DX10 headers and other codes are refused.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/readers/channel_mask.h"
#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

namespace {

// The flag word of the pixel format may have several of these bits set; readFormat tests kFourCc
// first, then kRgb, kLuminance and kAlphaOnly, and the first match decides.
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlphaOnly = 0x2;
constexpr std::uint32_t kFourCc = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;

// Magic, then the fixed header; the pixel data follows directly.
constexpr size_t kHeaderBytes = 4 + 124;

// Packs four letters in the order le32 reads them from the file, first letter lowest: "DXT1" gives
// 0x31545844. The fifth array element is the terminating zero of the literal.
constexpr std::uint32_t fourCc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

enum class Encoding { Masked, Bc1, Bc2, Bc3 };

// For block-compressed data only the encoding is set; bitCount and the channels keep their
// defaults and must not be used.
struct Format {
  Encoding encoding = Encoding::Masked;
  int bitCount = 0;
  Channel red, green, blue, alpha;
};

// Offsets count from the magic, which the header buffer includes. On success a Masked format has a
// bitCount of 8, 16, 24 or 32, so readMasked can step through pixels in whole bytes.
bool readFormat(const unsigned char* header, Format& format) {
  const unsigned char* pf = header + 76;  // the pixel format inside the header
  if (le32(pf) != 32) return false;
  std::uint32_t flags = le32(pf + 4);
  std::uint32_t code = le32(pf + 8);
  std::uint32_t bitCount = le32(pf + 12);
  std::uint32_t redMask = le32(pf + 16);
  std::uint32_t greenMask = le32(pf + 20);
  std::uint32_t blueMask = le32(pf + 24);
  // Without either alpha flag the mask counts as zero, and the 255 handed to makeChannel below
  // then makes the surface opaque.
  std::uint32_t alphaMask = (flags & (kAlphaPixels | kAlphaOnly)) ? le32(pf + 28) : 0;

  if (flags & kFourCc) {
    if (code == fourCc("DXT1")) {
      // DXT2 shares its block layout with DXT3, and DXT4 with DXT5, so each pair needs just one
      // encoding.
      format.encoding = Encoding::Bc1;
    } else if (code == fourCc("DXT2") || code == fourCc("DXT3")) {
      format.encoding = Encoding::Bc2;
    } else if (code == fourCc("DXT4") || code == fourCc("DXT5")) {
      format.encoding = Encoding::Bc3;
    } else {
      return false;
    }
    return true;
  }

  format.encoding = Encoding::Masked;
  // A huge count may turn negative here, but every branch below accepts only listed depths.
  format.bitCount = static_cast<int>(bitCount);
  const int bits = format.bitCount;
  if (flags & kRgb) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if ((redMask | greenMask | blueMask) == 0) return false;
    return makeChannel(redMask, bits, 0, format.red) && makeChannel(greenMask, bits, 0, format.green) &&
           makeChannel(blueMask, bits, 0, format.blue) && makeChannel(alphaMask, bits, 255, format.alpha);
  }
  if (flags & kLuminance) {
    if ((bits != 8 && bits != 16) || redMask == 0) return false;
    if (!makeChannel(redMask, bits, 0, format.red)) return false;
    // The red mask alone locates the luminance; giving all three channels the same mask yields
    // grey.
    format.green = format.red;
    format.blue = format.red;
    return makeChannel(alphaMask, bits, 255, format.alpha);
  }
  if (flags & kAlphaOnly) {
    // Alpha-only surfaces are masks; white lets them show as the shape they cut out.
    if (bits != 8 || alphaMask == 0) return false;
    format.red.fixed = format.green.fixed = format.blue.fixed = 255;
    return makeChannel(alphaMask, bits, 255, format.alpha);
  }
  return false;
}

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// The 4x4 colours of a BC1-style block. Only DXT1 knows the three-colour mode
// with a transparent fourth entry; DXT2 to DXT5 always interpolate four colours.
void decodeColourBlock(const unsigned char* block, bool punchThrough, std::uint32_t texels[16]) {
  const std::uint32_t c0 = block[0] | block[1] << 8;
  const std::uint32_t c1 = block[2] | block[3] << 8;
  std::uint32_t r[4], g[4], b[4];
  const std::uint32_t ends[2] = {c0, c1};
  for (int i = 0; i < 2; ++i) {
    std::uint32_t r5 = ends[i] >> 11, g6 = (ends[i] >> 5) & 0x3F, b5 = ends[i] & 0x1F;
    // Repeating the top bits in the low ones stretches 5 or 6 bits over the full range: 31 becomes
    // 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    r[i] = r5 << 3 | r5 >> 2;
    g[i] = g6 << 2 | g6 >> 4;
    b[i] = b5 << 3 | b5 >> 2;
  }
  std::uint32_t palette[4];
  palette[0] = argb(255, r[0], g[0], b[0]);
  palette[1] = argb(255, r[1], g[1], b[1]);
  // The order of the two raw 16-bit endpoints selects the mode, so they must be compared before
  // expansion. Equal endpoints with punchThrough take the three-colour branch.
  if (c0 > c1 || !punchThrough) {
    // Adding 1 before dividing by 3 rounds to nearest: ends of 255 and 0 give 511 / 3 = 170 here
    // and 256 / 3 = 85 in the next entry.
    palette[2] = argb(255, (2 * r[0] + r[1] + 1) / 3, (2 * g[0] + g[1] + 1) / 3, (2 * b[0] + b[1] + 1) / 3);
    palette[3] = argb(255, (r[0] + 2 * r[1] + 1) / 3, (g[0] + 2 * g[1] + 1) / 3, (b[0] + 2 * b[1] + 1) / 3);
  } else {
    palette[2] = argb(255, (r[0] + r[1]) / 2, (g[0] + g[1]) / 2, (b[0] + b[1]) / 2);
    palette[3] = 0;
  }
  const std::uint32_t indices = le32(block + 4);
  // Two bits per texel, row by row from the lowest bits: texel 5, second in the second row, uses
  // bits 10 and 11.
  for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

// Replaces the alpha decodeColourBlock wrote, so it must run after it. Each texel has four bits,
// low nibble first; times 17 maps 0 to 15 onto 0 to 255, so 8 becomes 136.
void applyExplicitAlpha(const unsigned char* block, std::uint32_t texels[16]) {
  for (int i = 0; i < 16; ++i) {
    std::uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
    texels[i] = (texels[i] & 0xFFFFFF) | (nibble * 17) << 24;
  }
}

void applyInterpolatedAlpha(const unsigned char* block, std::uint32_t texels[16]) {
  const std::uint32_t a0 = block[0], a1 = block[1];
  std::uint32_t table[8] = {a0, a1};
  if (a0 > a1) {
    // Fills entries 2 to 7 with six steps from a0 towards a1: for 255 and 0 they run from 1530 / 7
    // = 218 down to 255 / 7 = 36.
    for (std::uint32_t i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    // When a0 is not above a1, only four steps fit, in entries 2 to 5, leaving room for exact 0
    // and 255. Ends of 0 and 255 give 51, 102, 153 and 204.
    for (std::uint32_t i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  // The 3-bit indices cross byte borders, so all 48 bits are gathered first: texel 5 uses bits 15
  // to 17, from two different bytes.
  std::uint64_t indices = 0;
  for (int i = 0; i < 6; ++i) indices |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) {
    texels[i] = (texels[i] & 0xFFFFFF) | table[(indices >> (3 * i)) & 7] << 24;
  }
}

bool readMasked(std::FILE* file, const Format& format, long long width, long long height, std::uint32_t* pixels) {
  const size_t bytesPerPixel = static_cast<size_t>(format.bitCount / 8);
  // Rows follow each other without padding, top row first; three 24-bit pixels take 9 bytes.
  // readDds computes the data size by the same rule, so change both together.
  std::vector<unsigned char> row(static_cast<size_t>((width * format.bitCount + 7) / 8));
  for (long long y = 0; y < height; ++y) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size()) return false;
    std::uint32_t* target = pixels + y * width;
    for (long long x = 0; x < width; ++x) {
      const unsigned char* p = row.data() + static_cast<size_t>(x) * bytesPerPixel;
      std::uint32_t value = 0;
      for (size_t i = 0; i < bytesPerPixel; ++i) value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
      target[x] = argb(channelValue(value, format.alpha), channelValue(value, format.red),
                       channelValue(value, format.green), channelValue(value, format.blue));
    }
  }
  return true;
}

bool readBlocks(std::FILE* file, Encoding encoding, long long width, long long height, std::uint32_t* pixels) {
  const size_t blockBytes = encoding == Encoding::Bc1 ? 8 : 16;
  // A partly covered block is stored whole, so the count rounds up: a width of 5 needs two blocks.
  const long long blocksWide = (width + 3) / 4;
  std::vector<unsigned char> row(static_cast<size_t>(blocksWide) * blockBytes);
  for (long long by = 0; by < (height + 3) / 4; ++by) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size()) return false;
    for (long long bx = 0; bx < blocksWide; ++bx) {
      const unsigned char* block = row.data() + static_cast<size_t>(bx) * blockBytes;
      std::uint32_t texels[16];
      if (encoding == Encoding::Bc1) {
        decodeColourBlock(block, true, texels);
      } else {
        // The 16-byte blocks hold alpha in the first half and colour in the second. Colour is
        // decoded first because the alpha step keeps its low 24 bits.
        decodeColourBlock(block + 8, false, texels);
        if (encoding == Encoding::Bc2) {
          applyExplicitAlpha(block, texels);
        } else {
          applyInterpolatedAlpha(block, texels);
        }
      }
      // Blocks on the right and bottom edges may hang over the image.
      for (long long ty = 0; ty < 4 && by * 4 + ty < height; ++ty) {
        for (long long tx = 0; tx < 4 && bx * 4 + tx < width; ++tx) {
          pixels[(by * 4 + ty) * width + bx * 4 + tx] = texels[ty * 4 + tx];
        }
      }
    }
  }
  return true;
}

}  // namespace

// Checks the header, size and format, then that the file is long enough, and only then allocates
// and decodes. out is written only on success.
bool readDds(std::FILE* file, DecodedImage& out) {
  unsigned char header[kHeaderBytes];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  if (std::memcmp(header, "DDS ", 4) != 0 || le32(header + 4) != 124) return false;
  const long long height = le32(header + 12);
  const long long width = le32(header + 16);
  if (!imageSizeAllowed(width, height)) return false;
  Format format;
  if (!readFormat(header, format)) return false;

  // Writers often fill the pitch field wrongly, so the data size follows from the format alone.
  long long dataBytes = 0;
  if (format.encoding == Encoding::Masked) {
    dataBytes = (width * format.bitCount + 7) / 8 * height;
  } else {
    // Must match what readBlocks consumes: a 5x5 DXT1 image has 2 x 2 blocks of 8 bytes, 32 in
    // all.
    dataBytes = (width + 3) / 4 * ((height + 3) / 4) * (format.encoding == Encoding::Bc1 ? 8 : 16);
  }

  // The file must hold the whole first surface before anything is allocated.
  long long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  long long end = std::ftell(file);
  // Longer files pass, as smaller levels or further surfaces may follow. Seeking back matters
  // because both decoders read from the current position.
  if (end < 0 || end - start < dataBytes || std::fseek(file, start, SEEK_SET) != 0) return false;

  std::uint32_t* pixels = allocatePixels(width, height);
  if (!pixels) return false;
  bool read = format.encoding == Encoding::Masked ? readMasked(file, format, width, height, pixels)
                                                  : readBlocks(file, format.encoding, width, height, pixels);
  // Reading can still fail after the length check, and the pixels belong to this function until
  // they are handed to out.
  if (!read) {
    releasePixels(pixels, width, height);
    return false;
  }
  out.pixels = pixels;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}
