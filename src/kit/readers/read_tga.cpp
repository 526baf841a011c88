// Truevision TGA: colour-mapped (types 1 and 9), true-colour (2 and 10) and
// grey (3 and 11) images, raw or run-length encoded, stored from any of the
// four corners. Pixels go straight into the one pixel block.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kit/readers/channel_mask.h"
#include "kit/readers/file_bytes.h"
#include "kit/readers/image_readers.h"

namespace {

constexpr int kColourMapped = 1;
constexpr int kTrueColour = 2;
constexpr int kGrey = 3;
constexpr int kRunLength = 8;  // added to the type
constexpr int kMaxPacket = 128;

// How a stored value of one pixel or colour map entry becomes 0xAARRGGBB.
struct ValueFormat {
  int bytes = 0;
  Channel red, green, blue, alpha;
  bool hasAlpha = false;
};

// 15 and 16 bits are 5:5:5, the top bit of 16 being alpha when the header
// counts attribute bits; 32 bits carry eight bits of alpha.
bool makeColourFormat(int depth, int attributeBits, ValueFormat& format) {
  format = ValueFormat{};
  format.bytes = (depth + 7) / 8;
  if (depth == 15 || depth == 16) {
    makeChannel(0x7C00, 16, 0, format.red);
    makeChannel(0x03E0, 16, 0, format.green);
    makeChannel(0x001F, 16, 0, format.blue);
    format.hasAlpha = depth == 16 && attributeBits > 0;
    makeChannel(format.hasAlpha ? 0x8000 : 0, 16, 255, format.alpha);
    return true;
  }
  if (depth == 24 || depth == 32) {
    makeChannel(0xFF0000, depth, 0, format.red);
    makeChannel(0x00FF00, depth, 0, format.green);
    makeChannel(0x0000FF, depth, 0, format.blue);
    format.hasAlpha = depth == 32;
    makeChannel(format.hasAlpha ? 0xFF000000 : 0, depth, 255, format.alpha);
    return true;
  }
  return false;
}

std::uint32_t toArgb(std::uint32_t value, const ValueFormat& format) {
  return channelValue(value, format.alpha) << 24 | channelValue(value, format.red) << 16 |
         channelValue(value, format.green) << 8 | channelValue(value, format.blue);
}

struct Targa {
  int kind = 0;  // kColourMapped, kTrueColour or kGrey
  bool runLength = false;
  long long width = 0;
  long long height = 0;
  bool rightToLeft = false;
  bool topDown = false;
  ValueFormat pixel;                // how stored pixels read, colour map indices aside
  std::vector<std::uint32_t> map;  // colour-mapped images: the map, as ARGB
  std::uint32_t mapFirst = 0;       // the index of the map's first entry
};

// Reads the header, the image id and the colour map, leaving the file at the pixel data.
bool readHeader(std::FILE* file, Targa& tga) {
  unsigned char header[18];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  const int idLength = header[0];
  const int mapType = header[1];
  const int type = header[2];
  const std::uint32_t mapFirst = static_cast<std::uint32_t>(le16(header + 3));
  const int mapLength = le16(header + 5);
  const int mapDepth = header[7];
  const int depth = header[16];
  const int attributeBits = header[17] & 0x0F;
  tga.width = le16(header + 12);
  tga.height = le16(header + 14);
  tga.rightToLeft = (header[17] & 0x10) != 0;
  tga.topDown = (header[17] & 0x20) != 0;
  tga.kind = type & ~kRunLength;
  tga.runLength = (type & kRunLength) != 0;
  if (mapType > 1 || !imageSizeAllowed(tga.width, tga.height)) return false;

  if (tga.kind == kColourMapped) {
    if (mapType != 1 || mapLength == 0 || (depth != 8 && depth != 16)) return false;
    tga.pixel = ValueFormat{};
    tga.pixel.bytes = depth / 8;
  } else if (tga.kind == kTrueColour) {
    if (!makeColourFormat(depth, attributeBits, tga.pixel)) return false;
  } else if (tga.kind == kGrey) {
    if (depth != 8) return false;
    tga.pixel = ValueFormat{};
    tga.pixel.bytes = 1;
    makeChannel(0xFF, 8, 0, tga.pixel.red);
    tga.pixel.green = tga.pixel.blue = tga.pixel.red;
    makeChannel(0, 8, 255, tga.pixel.alpha);
  } else {
    return false;
  }

  // The id is skipped; a colour map in front of true-colour or grey pixels
  // serves other programs and is skipped too.
  if (std::fseek(file, idLength, SEEK_CUR) != 0) return false;
  if (mapType == 0) return true;
  if (tga.kind != kColourMapped) return std::fseek(file, static_cast<long>(mapLength) * ((mapDepth + 7) / 8), SEEK_CUR) == 0;
  ValueFormat entry;
  if (!makeColourFormat(mapDepth, attributeBits, entry)) return false;
  tga.pixel.hasAlpha = entry.hasAlpha;
  tga.mapFirst = mapFirst;
  std::vector<unsigned char> bytes(static_cast<size_t>(mapLength) * entry.bytes);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
  tga.map.resize(static_cast<size_t>(mapLength));
  for (int i = 0; i < mapLength; ++i) {
    std::uint32_t value = 0;
    for (int b = 0; b < entry.bytes; ++b) value |= static_cast<std::uint32_t>(bytes[i * entry.bytes + b]) << (8 * b);
    tga.map[i] = toArgb(value, entry);
  }
  return true;
}

// The fewest bytes the pixel data can take: raw, every pixel; run-length, a
// run of 128 pixels per packet.
long long leastDataBytes(const Targa& tga) {
  const long long pixels = tga.width * tga.height;
  if (!tga.runLength) return pixels * tga.pixel.bytes;
  return (pixels + kMaxPacket - 1) / kMaxPacket * (1 + tga.pixel.bytes);
}

// Places pixels in file order: rows from the stored corner, runs going on
// across row ends. Without a pixel block it only counts them.
struct Placer {
  const Targa& tga;
  std::uint32_t* pixels;
  long long row = 0;
  long long column = 0;
  std::uint32_t alphaSeen = 0;  // every colour placed, or'ed together

  // False when the pixels would run past the image.
  bool put(std::uint32_t colour, long long count) {
    alphaSeen |= colour;
    while (count > 0) {
      if (row == tga.height) return false;
      const long long span = std::min(count, tga.width - column);
      if (pixels) {
        std::uint32_t* line = pixels + (tga.topDown ? row : tga.height - 1 - row) * tga.width;
        std::uint32_t* first = tga.rightToLeft ? line + tga.width - column - span : line + column;
        std::fill(first, first + span, colour);
      }
      count -= span;
      column += span;
      if (column == tga.width) {
        column = 0;
        ++row;
      }
    }
    return true;
  }
  bool full() const { return row == tga.height; }
};

bool colourOf(const Targa& tga, std::uint32_t value, std::uint32_t& colour) {
  if (tga.kind != kColourMapped) {
    colour = toArgb(value, tga.pixel);
    return true;
  }
  if (value < tga.mapFirst || value - tga.mapFirst >= tga.map.size()) return false;
  colour = tga.map[value - tga.mapFirst];
  return true;
}

bool readPixel(ByteStream& in, const Targa& tga, std::uint32_t& colour) {
  std::uint32_t value = 0;
  return in.next(tga.pixel.bytes, value) && colourOf(tga, value, colour);
}

bool decodePixels(std::FILE* file, const Targa& tga, Placer& placer) {
  ByteStream in{file};
  std::uint32_t colour = 0;
  while (!placer.full()) {
    if (!tga.runLength) {
      if (!readPixel(in, tga, colour) || !placer.put(colour, 1)) return false;
      continue;
    }
    unsigned packet = 0;
    if (!in.next(packet)) return false;
    const long long count = (packet & 0x7F) + 1;
    if (packet & 0x80) {
      if (!readPixel(in, tga, colour) || !placer.put(colour, count)) return false;
      continue;
    }
    for (long long i = 0; i < count; ++i) {
      if (!readPixel(in, tga, colour) || !placer.put(colour, 1)) return false;
    }
  }
  return true;
}

}  // namespace

bool readTga(std::FILE* file, DecodedImage& out) {
  Targa tga;
  if (!readHeader(file, tga)) return false;
  const long long dataStart = std::ftell(file);
  const long long size = fileSize(file);
  if (dataStart < 0 || size < 0 || size - dataStart < leastDataBytes(tga)) return false;
  // Run-length data may end early or run past the image, and map indices may
  // fall outside the map: such data is found before a pixel block is taken.
  if (tga.runLength || tga.kind == kColourMapped) {
    Placer counter{tga, nullptr};
    if (!decodePixels(file, tga, counter) || std::fseek(file, dataStart, SEEK_SET) != 0) return false;
  }
  std::uint32_t* pixels = allocatePixels(tga.width, tga.height);
  if (!pixels) return false;
  Placer placer{tga, pixels};
  if (!decodePixels(file, tga, placer)) {
    releasePixels(pixels, tga.width, tga.height);
    return false;
  }
  // Writers often leave the alpha of every pixel at zero: such an image is opaque.
  if (tga.pixel.hasAlpha && (placer.alphaSeen >> 24) == 0) {
    const long long count = tga.width * tga.height;
    for (long long i = 0; i < count; ++i) pixels[i] |= 0xFF000000;
  }
  out.pixels = pixels;
  out.width = static_cast<int>(tga.width);
  out.height = static_cast<int>(tga.height);
  return true;
}
