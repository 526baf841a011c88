// Windows and OS/2 bitmaps: palettes of 1 to 8 bits, RLE8, RLE4 and OS/2's
// RLE24, and 16/24/32-bit pixels with the default layout or with channel masks.
// Embedded JPEG or PNG data, OS/2 Huffman coding and other codes are refused.
#include <cstdlib>
#include <vector>

#include "kit/readers/channel_mask.h"
#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kOs2Rle24 = 4;  // the same code means embedded JPEG in Windows headers
constexpr std::uint32_t kAlphaBitFields = 6;

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;


std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

struct Bitmap {
  long long width = 0;
  long long height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  Channel red, green, blue, alpha;
  std::uint32_t palette[256];
  long long dataOffset = 0;
  long long fileSize = 0;
};

// The headers as they stand in the file: the file header, the info header (up
// to the largest), and room for masks after a short one.
struct Headers {
  unsigned char bytes[14 + 124 + 16] = {};
  std::uint32_t infoSize = 0;
  bool os2v1 = false;
  bool windows = false;
  bool os2v2 = false;
  std::uint32_t colours = 0;    // palette entries the header names; 0: as many as the bits allow
  long long paletteStart = 0;  // where the palette begins, after the info header and any masks

  const unsigned char* info() const { return bytes + 14; }
};

bool isDirect(int bits) { return bits == 16 || bits == 24 || bits == 32; }

// Pixels of 16 to 32 bits whose channels the masks after a Windows header describe.
bool hasChannelMasks(const Headers& headers, const Bitmap& bmp) {
  return headers.windows && (bmp.compression == kBitFields || bmp.compression == kAlphaBitFields) &&
         isDirect(bmp.bitCount);
}

// The file header and the info header, whichever of the Windows and OS/2
// layouts it has: the image's size, bits per pixel and compression.
bool readInfoHeader(std::FILE* file, Headers& headers, Bitmap& bmp) {
  unsigned char* const head = headers.bytes;
  if (std::fread(head, 1, 18, file) != 18 || head[0] != 'B' || head[1] != 'M') return false;
  const unsigned char* info = headers.info();
  const std::uint32_t infoSize = le32(info);
  headers.infoSize = infoSize;
  headers.os2v1 = infoSize == 12;
  headers.windows = infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
  // OS/2 2.x headers may stop after any field; what is left out reads as zero.
  headers.os2v2 = !headers.windows && infoSize >= 16 && infoSize <= 64;
  if (!headers.os2v1 && !headers.windows && !headers.os2v2) return false;
  if (std::fread(head + 18, 1, infoSize - 4, file) != infoSize - 4) return false;
  headers.paletteStart = 14 + infoSize;

  if (headers.os2v1) {
    bmp.width = le16(info + 4);
    bmp.height = le16(info + 6);
    bmp.bitCount = le16(info + 10);
  } else {
    bmp.width = static_cast<std::int32_t>(le32(info + 4));
    bmp.height = static_cast<std::int32_t>(le32(info + 8));
    bmp.bitCount = le16(info + 14);
    bmp.compression = le32(info + 16);
    headers.colours = le32(info + 32);
  }
  if (bmp.height < 0) {
    bmp.topDown = true;
    bmp.height = -bmp.height;
  }
  return imageSizeAllowed(bmp.width, bmp.height);
}

// Whether this reader decodes the pixel depth and compression the header names.
bool encodingKnown(const Headers& headers, const Bitmap& bmp) {
  const int bits = bmp.bitCount;
  if (!isDirect(bits) && bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
  const std::uint32_t code = bmp.compression;
  return code == kRgb || (code == kRle8 && bits == 8) || (code == kRle4 && bits == 4) ||
         (headers.os2v2 && code == kOs2Rle24 && bits == 24) || hasChannelMasks(headers, bmp);
}

// The channels of 16- to 32-bit pixels: from the masks, or the default layout.
// Masks that do not fit in the info header follow it, before the palette.
bool readChannels(std::FILE* file, Headers& headers, Bitmap& bmp) {
  const int bits = bmp.bitCount;
  if (hasChannelMasks(headers, bmp)) {
    const std::uint32_t masksEnd = bmp.compression == kAlphaBitFields ? 56 : 52;
    if (headers.infoSize < masksEnd) {
      const size_t extra = masksEnd - headers.infoSize;
      if (std::fread(headers.bytes + 14 + headers.infoSize, 1, extra, file) != extra) return false;
      headers.paletteStart += static_cast<long long>(extra);
    }
    // Without room for an alpha mask in the header or after it, the field stays zero: opaque.
    const unsigned char* info = headers.info();
    const std::uint32_t redMask = le32(info + 40), greenMask = le32(info + 44), blueMask = le32(info + 48);
    if ((redMask | greenMask | blueMask) == 0) return false;
    return makeChannel(redMask, bits, 0, bmp.red) && makeChannel(greenMask, bits, 0, bmp.green) &&
           makeChannel(blueMask, bits, 0, bmp.blue) && makeChannel(le32(info + 52), bits, 255, bmp.alpha);
  }
  if (bits == 16) {
    // The default 16-bit layout is 5:5:5 with the top bit unused.
    makeChannel(0x7C00, bits, 0, bmp.red);
    makeChannel(0x03E0, bits, 0, bmp.green);
    makeChannel(0x001F, bits, 0, bmp.blue);
    makeChannel(0, bits, 255, bmp.alpha);
  } else if (isDirect(bits)) {
    // The fourth byte of 32-bit pixels is unused: opaque.
    makeChannel(0xFF0000, bits, 0, bmp.red);
    makeChannel(0x00FF00, bits, 0, bmp.green);
    makeChannel(0x0000FF, bits, 0, bmp.blue);
    makeChannel(0, bits, 255, bmp.alpha);
  }
  return true;
}

// Indices beyond the palette read as black. The palette ends where the pixel
// data starts, which makes short OS/2 palettes come out right.
bool readPalette(std::FILE* file, const Headers& headers, Bitmap& bmp) {
  for (std::uint32_t& entry : bmp.palette) entry = kOpaqueBlack;
  const int bits = bmp.bitCount;
  if (bits > 8) return true;
  const long long entryBytes = headers.os2v1 ? 3 : 4;
  const long long room = (bmp.dataOffset - headers.paletteStart) / entryBytes;
  long long count = 1LL << bits;
  if (headers.colours != 0 && headers.colours < count) count = headers.colours;
  if (room < count) count = room;
  if (count == 0) return false;
  std::vector<unsigned char> entries(static_cast<size_t>(count * entryBytes));
  if (std::fseek(file, headers.paletteStart, SEEK_SET) != 0 ||
      std::fread(entries.data(), 1, entries.size(), file) != entries.size()) {
    return false;
  }
  for (long long i = 0; i < count; ++i) {
    const unsigned char* p = entries.data() + i * entryBytes;
    bmp.palette[i] = argb(255, p[2], p[1], p[0]);
  }
  return true;
}

// Reads the headers, masks and palette, and checks that they describe
// something this reader can decode from this file; leaves the file at the pixels.
bool readHeaders(std::FILE* file, Bitmap& bmp) {
  Headers headers;
  if (!readInfoHeader(file, headers, bmp) || !encodingKnown(headers, bmp) || !readChannels(file, headers, bmp)) {
    return false;
  }
  bmp.fileSize = fileSize(file);
  bmp.dataOffset = le32(headers.bytes + 10);
  if (bmp.fileSize < 0 || bmp.dataOffset < headers.paletteStart || bmp.dataOffset > bmp.fileSize) return false;
  return readPalette(file, headers, bmp) && std::fseek(file, bmp.dataOffset, SEEK_SET) == 0;
}

// Rows are padded to whole 32-bit words.
long long rowStride(const Bitmap& bmp) { return (bmp.width * bmp.bitCount + 31) / 32 * 4; }

bool decodeRows(std::FILE* file, const Bitmap& bmp, std::uint32_t* pixels) {
  const int bits = bmp.bitCount;
  std::vector<unsigned char> row(static_cast<size_t>(rowStride(bmp)));
  const size_t bytesPerPixel = static_cast<size_t>(bits / 8);
  for (long long y = 0; y < bmp.height; ++y) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size()) return false;
    std::uint32_t* target = pixels + (bmp.topDown ? y : bmp.height - 1 - y) * bmp.width;
    if (bits <= 8) {
      const unsigned mask = (1u << bits) - 1;
      for (long long x = 0; x < bmp.width; ++x) {
        const long long bit = x * bits;
        const unsigned index = (row[static_cast<size_t>(bit / 8)] >> (8 - bits - bit % 8)) & mask;
        target[x] = bmp.palette[index];
      }
      continue;
    }
    for (long long x = 0; x < bmp.width; ++x) {
      const unsigned char* p = row.data() + static_cast<size_t>(x) * bytesPerPixel;
      std::uint32_t value = 0;
      for (size_t i = 0; i < bytesPerPixel; ++i) value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
      target[x] = argb(channelValue(value, bmp.alpha), channelValue(value, bmp.red), channelValue(value, bmp.green),
                       channelValue(value, bmp.blue));
    }
  }
  return true;
}

// RLE8, RLE4 and RLE24. Pixels the stream skips with deltas or an early end
// stay transparent black; writing outside the image refuses the file, and so
// does running out of bytes before the end-of-bitmap code. Without pixels the
// stream is only checked.
struct RleDecoder {
  ByteStream in;
  const Bitmap& bmp;
  std::uint32_t* pixels;
  long long x = 0;
  long long y = 0;  // rows in file order

  std::uint32_t* at(long long column) { return pixels + (bmp.topDown ? y : bmp.height - 1 - y) * bmp.width + column; }

  bool put(std::uint32_t colour) {
    if (x >= bmp.width || y >= bmp.height) return false;
    if (pixels) *at(x) = colour;
    ++x;
    return true;
  }

  // An RLE24 colour, whose blue byte has been read as first.
  bool readColour(unsigned first, std::uint32_t& colour) {
    unsigned green = 0, red = 0;
    if (!in.next(green) || !in.next(red)) return false;
    colour = argb(255, red, green, first);
    return true;
  }

  // An encoded run: count pixels of one colour, or of two alternating in RLE4.
  bool run(unsigned count, unsigned value) {
    if (x + count > bmp.width || y >= bmp.height) return false;
    std::uint32_t colours[2] = {bmp.palette[value], bmp.palette[value]};
    if (bmp.compression == kRle4) {
      colours[0] = bmp.palette[value >> 4];
      colours[1] = bmp.palette[value & 0xF];
    } else if (bmp.compression == kOs2Rle24) {
      if (!readColour(value, colours[0])) return false;
      colours[1] = colours[0];
    }
    if (pixels) {
      std::uint32_t* row = at(x);
      for (unsigned i = 0; i < count; ++i) row[i] = colours[i % 2];
    }
    x += count;
    return true;
  }

  // Absolute mode: count pixels as they are, padded to an even byte count.
  bool absolute(unsigned count) {
    unsigned bytes = 0;
    if (bmp.compression == kRle8) {
      bytes = count;
      for (unsigned i = 0; i < count; ++i) {
        unsigned index = 0;
        if (!in.next(index) || !put(bmp.palette[index])) return false;
      }
    } else if (bmp.compression == kRle4) {
      bytes = (count + 1) / 2;
      unsigned pair = 0;
      for (unsigned i = 0; i < count; ++i) {
        if (i % 2 == 0 && !in.next(pair)) return false;
        if (!put(bmp.palette[i % 2 ? pair & 0xF : pair >> 4])) return false;
      }
    } else {
      bytes = count * 3;
      for (unsigned i = 0; i < count; ++i) {
        unsigned blue = 0;
        std::uint32_t colour = 0;
        if (!in.next(blue) || !readColour(blue, colour) || !put(colour)) return false;
      }
    }
    unsigned padding = 0;
    return bytes % 2 == 0 || in.next(padding);
  }

  // The escape codes after a zero count: end of line, end of bitmap, a delta,
  // or an absolute run. done is set at the end of the bitmap.
  bool escape(unsigned code, bool& done) {
    if (code == 0) {
      x = 0;
      return ++y <= bmp.height;
    }
    if (code == 1) {
      done = true;
      return true;
    }
    if (code == 2) {
      unsigned dx = 0, dy = 0;
      if (!in.next(dx) || !in.next(dy)) return false;
      x += dx;
      y += dy;
      return x <= bmp.width && y <= bmp.height;
    }
    return absolute(code);
  }

  bool decode() {
    for (bool done = false; !done;) {
      unsigned count = 0, value = 0;
      if (!in.next(count) || !in.next(value)) return false;
      if (!(count > 0 ? run(count, value) : escape(value, done))) return false;
    }
    return true;
  }
};

bool decodeRle(std::FILE* file, const Bitmap& bmp, std::uint32_t* pixels) {
  RleDecoder decoder{ByteStream{file}, bmp, pixels};
  return decoder.decode();
}

}  // namespace

bool readBmp(std::FILE* file, DecodedImage& out) {
  Bitmap bmp;
  if (!readHeaders(file, bmp)) return false;
  const bool runLength = bmp.compression == kRle8 || bmp.compression == kRle4 || bmp.compression == kOs2Rle24;
  // All rows, or the whole run-length stream, must be in the file before
  // anything is allocated for them.
  if (runLength) {
    if (!decodeRle(file, bmp, nullptr) || std::fseek(file, bmp.dataOffset, SEEK_SET) != 0) return false;
  } else if (bmp.fileSize - bmp.dataOffset < rowStride(bmp) * bmp.height) {
    return false;
  }
  std::uint32_t* pixels = allocatePixels(bmp.width, bmp.height);
  if (!pixels) return false;
  // Pixels a run-length stream skips stay as the allocator zeroed them.
  const bool ok = runLength ? decodeRle(file, bmp, pixels) : decodeRows(file, bmp, pixels);
  if (!ok) {
    releasePixels(pixels, bmp.width, bmp.height);
    return false;
  }
  out.pixels = pixels;
  out.width = static_cast<int>(bmp.width);
  out.height = static_cast<int>(bmp.height);
  return true;
}
