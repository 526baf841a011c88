// Animated PNG. libpng writes no animation, so the chunks are written here, and
// libdeflate deflates the rows and sums the chunks: its strongest level, which
// searches for the shortest stream, gives pixel art's frames some 8% fewer
// bytes than zlib's strongest, in about five times its time, still a small
// part of what apngasm takes (bench/export). The first frame is the PNG's own
// image, for viewers that show no animation; every frame is whole, replaces
// what was shown (blend "source", so a transparent pixel never shows the frame
// before) and is left in place, and lasts its 60 Hz ticks exactly (ticks/60 s).
#include <libdeflate.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/export_format.h"
#include "export/png_pixels.h"
#include "kit/kit.h"

namespace {

// One frame's rows then deflate in one call and fit in one chunk.
constexpr int kLargestSide = 16384;
constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kDisposeNone = 0;
constexpr std::uint8_t kBlendSource = 0;
constexpr int kCompressionLevel = 12;
constexpr int kBitDepth = 8;

void put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

// A chunk of head then data: its length, its type, the bytes, and the sum of
// the type and the bytes. A short write leaves the file's error indicator set,
// for the closing to report.
void writeChunk(std::FILE* file, const char* type, const std::uint8_t* head, size_t headSize,
                const std::uint8_t* data = nullptr, size_t dataSize = 0) {
  std::uint8_t start[8];
  put32(start, static_cast<std::uint32_t>(headSize + dataSize));
  std::memcpy(start + 4, type, 4);
  std::uint32_t sum = libdeflate_crc32(0, start + 4, 4);
  if (headSize) sum = libdeflate_crc32(sum, head, headSize);
  if (dataSize) sum = libdeflate_crc32(sum, data, dataSize);
  std::uint8_t end[4];
  put32(end, sum);
  std::fwrite(start, 1, sizeof start, file);
  if (headSize) std::fwrite(head, 1, headSize, file);
  if (dataSize) std::fwrite(data, 1, dataSize, file);
  std::fwrite(end, 1, sizeof end, file);
}

// What writing one animation holds: the pixel layout, one picture's filtered
// rows, and every distinct picture deflated once, however often it is shown.
// It starts zeroed (calloc).
struct ApngEncoder {
  PngPixelLayout layout;
  PngColourTable table;
  libdeflate_compressor* compressor;
  std::uint8_t* filtered;  // height x (1 + rowBytes)
  std::uint8_t* row;
  std::uint8_t* above;
  size_t filteredSize;
  std::uint8_t* deflated;  // the pictures' streams one after the other
  size_t deflatedSize, deflatedCapacity;
  size_t pictureStart[kMaxSequenceEntries];
  size_t pictureSize[kMaxSequenceEntries];
  bool pictureDone[kMaxSequenceEntries];
};

void releaseEncoder(ApngEncoder* encoder) {
  if (encoder->compressor) libdeflate_free_compressor(encoder->compressor);
  std::free(encoder->filtered);
  std::free(encoder->row);
  std::free(encoder->above);
  std::free(encoder->deflated);
  std::free(encoder);
}

Status noMemory() { return Status::failure("not enough memory for the APNG"); }

Status openEncoder(const ExportFrames& frames, ApngEncoder& encoder) {
  encoder.layout = choosePngLayout(frames, encoder.table);
  const size_t rowBytes = encoder.layout.rowBytes;
  encoder.filteredSize = static_cast<size_t>(frames.height) * (1 + rowBytes);
  encoder.filtered = static_cast<std::uint8_t*>(std::malloc(encoder.filteredSize));
  encoder.row = static_cast<std::uint8_t*>(std::malloc(rowBytes));
  encoder.above = static_cast<std::uint8_t*>(std::malloc(rowBytes));
  if (!encoder.filtered || !encoder.row || !encoder.above) return noMemory();
  encoder.compressor = libdeflate_alloc_compressor(kCompressionLevel);
  if (!encoder.compressor) return noMemory();
  return Status::success();
}

// Room for one more deflated picture at the end of the store.
bool makeRoom(ApngEncoder& encoder, size_t bytes) {
  if (encoder.deflatedCapacity - encoder.deflatedSize >= bytes) return true;
  size_t capacity = encoder.deflatedCapacity * 2;
  if (capacity < encoder.deflatedSize + bytes) capacity = encoder.deflatedSize + bytes;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(encoder.deflated, capacity));
  if (!grown) return false;
  encoder.deflated = grown;
  encoder.deflatedCapacity = capacity;
  return true;
}

Status deflatePicture(const ExportFrames& frames, int picture, ApngEncoder& encoder) {
  const PngPixelLayout& layout = encoder.layout;
  std::memset(encoder.above, 0, layout.rowBytes);
  for (int y = 0; y < frames.height; ++y) {
    pngRowBytes(layout, encoder.table, frames.pictures[picture] + static_cast<size_t>(y) * frames.stride,
                frames.width, encoder.row);
    filterPngRow(layout, encoder.row, encoder.above, encoder.filtered + static_cast<size_t>(y) * (1 + layout.rowBytes));
    std::uint8_t* done = encoder.above;
    encoder.above = encoder.row;
    encoder.row = done;
  }
  const size_t bound = libdeflate_zlib_compress_bound(encoder.compressor, encoder.filteredSize);
  if (!makeRoom(encoder, bound)) return noMemory();
  // Within the bound the stream always fits.
  const size_t size = libdeflate_zlib_compress(encoder.compressor, encoder.filtered, encoder.filteredSize,
                                               encoder.deflated + encoder.deflatedSize, bound);
  encoder.pictureStart[picture] = encoder.deflatedSize;
  encoder.pictureSize[picture] = size;
  encoder.pictureDone[picture] = true;
  encoder.deflatedSize += size;
  return Status::success();
}

void writeHeader(std::FILE* file, const ExportFrames& frames, const PngPixelLayout& layout) {
  std::fwrite(kSignature, 1, sizeof kSignature, file);
  std::uint8_t header[13] = {};
  put32(header, static_cast<std::uint32_t>(frames.width));
  put32(header + 4, static_cast<std::uint32_t>(frames.height));
  header[8] = kBitDepth;
  header[9] = static_cast<std::uint8_t>(layout.colourType);
  // header[10..12]: deflate, adaptive filtering, no interlace.
  writeChunk(file, "IHDR", header, sizeof header);
  if (layout.colourType == PngColourType::Palette) {
    std::uint8_t colours[3 * 256], alphas[256];
    for (int i = 0; i < layout.paletteSize; ++i) {
      const std::uint32_t colour = layout.palette[i];
      colours[3 * i] = static_cast<std::uint8_t>(colour >> 16);
      colours[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
      colours[3 * i + 2] = static_cast<std::uint8_t>(colour);
      alphas[i] = static_cast<std::uint8_t>(colour >> 24);
    }
    writeChunk(file, "PLTE", colours, static_cast<size_t>(3 * layout.paletteSize));
    if (layout.translucentEntries) writeChunk(file, "tRNS", alphas, static_cast<size_t>(layout.translucentEntries));
  }
  std::uint8_t animation[8];
  put32(animation, static_cast<std::uint32_t>(frames.frameCount));
  put32(animation + 4, frames.once ? 1 : 0);  // plays; 0 is forever
  writeChunk(file, "acTL", animation, sizeof animation);
}


void writeFrameControl(std::FILE* file, const ExportFrames& frames, int i, std::uint32_t& sequence) {
  std::uint8_t control[26] = {};
  put32(control, sequence++);
  put32(control + 4, static_cast<std::uint32_t>(frames.width));
  put32(control + 8, static_cast<std::uint32_t>(frames.height));
  // control[12..19]: placed at 0, 0.
  put16(control + 20, static_cast<std::uint32_t>(frameTicks(frames, i)));
  put16(control + 22, kTicksPerSecond);
  control[24] = kDisposeNone;
  control[25] = kBlendSource;
  writeChunk(file, "fcTL", control, sizeof control);
}

Status writeFrames(const ExportFrames& frames, std::FILE* file, ApngEncoder& encoder) {
  writeHeader(file, frames, encoder.layout);
  std::uint32_t sequence = 0;
  for (int i = 0; i < frames.frameCount; ++i) {
    const int picture = frames.framePicture[i];
    if (!encoder.pictureDone[picture]) {
      const Status deflated = deflatePicture(frames, picture, encoder);
      if (!deflated.ok()) return deflated;
    }
    writeFrameControl(file, frames, i, sequence);
    const std::uint8_t* data = encoder.deflated + encoder.pictureStart[picture];
    const size_t size = encoder.pictureSize[picture];
    if (i == 0) {
      writeChunk(file, "IDAT", data, size);
    } else {
      std::uint8_t number[4];
      put32(number, sequence++);
      writeChunk(file, "fdAT", number, sizeof number, data, size);
    }
  }
  writeChunk(file, "IEND", nullptr, 0);
  return Status::success();
}

}  // namespace

Status writeApng(const ExportFrames& frames, std::FILE* file) {
  const Status fits = framesFit(frames, kLargestSide, "APNG");
  if (!fits.ok()) return fits;
  auto* encoder = static_cast<ApngEncoder*>(std::calloc(1, sizeof(ApngEncoder)));
  if (!encoder) return noMemory();
  Status result = openEncoder(frames, *encoder);
  if (result.ok()) result = writeFrames(frames, file, *encoder);
  releaseEncoder(encoder);
  return result;
}
