// GIF through giflib: one global palette, exact when the frames' colours fit
// in it, else made by giflib's quantizer; transparency through palette index 0.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>

#include "export/export_format.h"

namespace {

// GIF has no partial transparency, so alpha 127 becomes a hole and 128 fully opaque.
constexpr std::uint32_t kOpaqueFrom = 128;  // alpha below this is transparent
constexpr int kShortestDelay = 2;           // hundredths; viewers slow shorter delays down
// GIF stores the width and height in 16 bits each.
constexpr int kLargestSide = 65535;
constexpr int kTransparentIndex = 0;

// colors holds the opaque colours from index 1 when hasTransparency is set, else from 0. That flag
// must be settled before either indexing function runs, as both take their first free index from
// it.
struct GifPalette {
  GifColorType colors[256];
  int count = 0;         // entries in use, the transparent one included
  bool hasTransparency = false;
};

// Colours to palette indices while the exact palette is gathered: open
// addressing over four times the largest palette.
struct ColourIndex {
  // A power of two, so that a mask wraps the probe. At most 256 slots are ever filled, so a probe
  // always reaches a match or an empty slot.
  static constexpr int kSlots = 1024;
  std::uint32_t keys[kSlots];  // colour | kUsed
  GifByteType values[kSlots];
  // The bit just above the 24 colour bits. It keeps black, whose colour is 0, distinct from an
  // empty slot.
  static constexpr std::uint32_t kUsed = 0x01000000;
};

bool isTransparent(std::uint32_t pixel) { return (pixel >> 24) < kOpaqueFrom; }

// Frames shown for less than the shortest delay are shown for that long.
bool fasterThanGifShows(const ExportFrames& frames, int frame) {
  // Compares ticks of 1/60 s with hundredths without dividing: 1 tick gives 100 < 120, too fast; 2
  // ticks give 200, long enough.
  return frameTicks(frames, frame) * 100 < kShortestDelay * 60;
}

bool anyFasterThanGifShows(const ExportFrames& frames) {
  for (int i = 0; i < frames.frameCount; ++i) {
    if (fasterThanGifShows(frames, i)) return true;
  }
  return false;
}

// Calls visit(index, pixel) for every pixel of every picture, pictures one
// after the other, rows packed; stops when visit returns false.
template <typename Visit>
bool visitPixels(const ExportFrames& frames, Visit visit) {
  // Runs on across pictures, so pixel (x, y) of picture p has index (p * height + y) * width + x.
  // The stride's padding is skipped, and putAnimation relies on this layout.
  size_t index = 0;
  for (int picture = 0; picture < frames.pictureCount; ++picture) {
    for (int y = 0; y < frames.height; ++y) {
      const std::uint32_t* row = frames.pictures[picture] + static_cast<size_t>(y) * frames.stride;
      for (int x = 0; x < frames.width; ++x) {
        if (!visit(index++, row[x])) return false;
      }
    }
  }
  return true;
}

// Indexes every pixel with an exact palette; false when the colours do not fit.
bool indexExactly(const ExportFrames& frames, GifPalette& palette, GifByteType* indices) {
  // Zeroed memory marks every slot empty. If it can't be had, the false return sends writeGif on
  // to the quantizer.
  auto* table = static_cast<ColourIndex*>(std::calloc(1, sizeof(ColourIndex)));
  if (!table) return false;
  palette.count = palette.hasTransparency ? 1 : 0;
  // No 24-bit colour equals this, so the first opaque pixel always goes through the table.
  std::uint32_t lastColour = 0xFFFFFFFF;
  GifByteType lastIndex = 0;
  const bool fits = visitPixels(frames, [&](size_t i, std::uint32_t pixel) {
    if (isTransparent(pixel)) {
      indices[i] = kTransparentIndex;
      return true;
    }
    const std::uint32_t colour = pixel & 0xFFFFFF;
    // A run of one colour reuses the last index without a lookup.
    if (colour != lastColour) {
      // The product wraps at 32 bits and its top 10 bits pick one of the 1024 slots: colour 1
      // gives 2654435761 >> 22 = 632.
      std::uint32_t slot = (colour * 2654435761u) >> 22;
      while (table->keys[slot] != 0 && table->keys[slot] != (colour | ColourIndex::kUsed)) {
        slot = (slot + 1) & (ColourIndex::kSlots - 1);
      }
      if (table->keys[slot] == 0) {
        // The transparent entry counts too, leaving room for 255 colours beside it. Stopping here
        // leaves indices partly filled, which the quantizer then overwrites.
        if (palette.count == 256) return false;
        table->keys[slot] = colour | ColourIndex::kUsed;
        table->values[slot] = static_cast<GifByteType>(palette.count);
        palette.colors[palette.count] = GifColorType{static_cast<GifByteType>(colour >> 16),
                                                     static_cast<GifByteType>(colour >> 8),
                                                     static_cast<GifByteType>(colour)};
        ++palette.count;
      }
      lastColour = colour;
      lastIndex = table->values[slot];
    }
    indices[i] = lastIndex;
    return true;
  });
  std::free(table);
  return fits;
}

// Indexes every pixel with a palette made by giflib's quantizer.
bool indexQuantized(const ExportFrames& frames, size_t count, GifPalette& palette, GifByteType* indices) {
  // One block holds the three colour planes end to end, each count bytes long, so a single free
  // releases them.
  auto* planes = static_cast<GifByteType*>(std::malloc(count * 3));
  if (!planes) return false;
  GifByteType* red = planes;
  GifByteType* green = planes + count;
  GifByteType* blue = planes + 2 * count;
  // Alpha is dropped here, so transparent pixels are quantized by their colour as well; the second
  // pass below replaces their indices.
  visitPixels(frames, [&](size_t i, std::uint32_t pixel) {
    red[i] = static_cast<GifByteType>(pixel >> 16);
    green[i] = static_cast<GifByteType>(pixel >> 8);
    blue[i] = static_cast<GifByteType>(pixel);
    return true;
  });
  const int firstColour = palette.hasTransparency ? 1 : 0;
  // Goes in as the most colours allowed and comes back as the number made.
  int size = 256 - firstColour;
  // The pixels go in as one image a single column wide, so no count overflows a side.
  const bool quantized = GifQuantizeBuffer(1, static_cast<unsigned>(count), &size, red, green, blue, indices,
                                           palette.colors + firstColour) == GIF_OK;
  std::free(planes);
  if (!quantized) return false;
  palette.count = firstColour + size;
  visitPixels(frames, [&](size_t i, std::uint32_t pixel) {
    // The quantizer numbers its colours from 0, so with transparency they move up by one: 0
    // becomes 1 and 254 becomes 255, still within a byte.
    indices[i] = isTransparent(pixel) ? kTransparentIndex : static_cast<GifByteType>(indices[i] + firstColour);
    return true;
  });
  return true;
}

// giflib's output callback. UserData is the file handed to EGifOpen, and a return below length
// tells giflib that the write failed.
int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), static_cast<std::FILE*>(gif->UserData)));
}

bool putLoopCount(GifFileType* gif, int loops) {
  const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The sub-block number 1, then the loop count with its low byte first; a count of 0 means loop
  // for ever.
  const GifByteType loop[] = {1, static_cast<GifByteType>(loops & 0xFF), static_cast<GifByteType>(loops >> 8)};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof application, application) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Every frame covers the whole canvas from its top left corner, so indices must hold width *
// height entries, rows packed.
bool putFrame(GifFileType* gif, const ExportFrames& frames, const GifPalette& palette, int delay,
              const GifByteType* indices) {
  GraphicsControlBlock control{};
  // With transparent pixels each frame is cleared away before the next, so
  // nothing of it shows through the next one's holes.
  control.DisposalMode = palette.hasTransparency ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = palette.hasTransparency ? kTransparentIndex : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK) return false;
  if (EGifPutImageDesc(gif, 0, 0, frames.width, frames.height, false, nullptr) != GIF_OK) return false;
  for (int y = 0; y < frames.height; ++y) {
    if (EGifPutLine(gif, const_cast<GifByteType*>(indices + static_cast<size_t>(y) * frames.width), frames.width) !=
        GIF_OK) {
      return false;
    }
  }
  return true;
}

bool putAnimation(GifFileType* gif, const ExportFrames& frames, const GifPalette& palette,
                  const GifByteType* indices) {
  // giflib takes only colour maps whose size is a power of two. A palette of 5 colours gets 3 bits
  // and 8 entries; one of 256 gets 8 bits, so the map never reads past the array.
  int bits = 1;
  while ((1 << bits) < palette.count) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, palette.colors);
  if (!map) return false;
  // Set before the screen descriptor, since the file's header goes out with it.
  EGifSetGifVersion(gif, true);
  bool written = EGifPutScreenDesc(gif, frames.width, frames.height, bits, 0, map) == GIF_OK;
  // giflib keeps its own copy of the map once the descriptor is put.
  GifFreeMapObject(map);
  written = written && putLoopCount(gif, frames.once ? 1 : 0);
  const size_t pictureSize = static_cast<size_t>(frames.width) * frames.height;
  long long shown = 0;
  for (int i = 0; i < frames.frameCount && written; ++i) {
    // Delays are differences between running end times, so rounding doesn't pile up: three frames
    // of 2 ticks last 10 hundredths together, where a fixed 3 each would give 9.
    const long long end = frameEnd(frames, i, 100);
    const int delay = fasterThanGifShows(frames, i) ? kShortestDelay : static_cast<int>(end - shown);
    // Follows the true end even for a lengthened frame, so the added time isn't taken from the
    // next one.
    shown = end;
    // Frames showing the same picture share one set of indices.
    written = putFrame(gif, frames, palette, delay, indices + pictureSize * frames.framePicture[i]);
  }
  return written;
}

}  // namespace

// Writes to file but leaves it open for the caller, as giflib got only a callback and not a file
// of its own to close.
Status writeGif(const ExportFrames& frames, std::FILE* file) {
  const Status fits = framesFit(frames, kLargestSide, "GIF");
  if (!fits.ok()) return fits;
  const size_t count = static_cast<size_t>(frames.width) * frames.height * frames.pictureCount;
  // calloc runs no member initialisers, but its zeros give the same starting count and flag.
  auto* palette = static_cast<GifPalette*>(std::calloc(1, sizeof(GifPalette)));
  auto* indices = static_cast<GifByteType*>(std::malloc(count));
  if (!palette || !indices) {
    std::free(palette);
    std::free(indices);
    return Status::failure("not enough memory for the GIF");
  }
  // The visit stops at the first transparent pixel and returns false, which the negation turns
  // into the flag.
  palette->hasTransparency = !visitPixels(frames, [](size_t, std::uint32_t pixel) { return !isTransparent(pixel); });
  const bool indexed =
      indexExactly(frames, *palette, indices) || indexQuantized(frames, count, *palette, indices);
  Status result = Status::failure("the GIF palette could not be made");
  if (indexed) {
    int error = 0;
    GifFileType* gif = EGifOpen(file, writeToFile, &error);
    if (!gif) {
      result = Status::failure(GifErrorString(error));
    } else {
      const bool written = putAnimation(gif, frames, *palette, indices);
      // The error is read before closing, because closing frees gif.
      result = written ? Status::success() : Status::failure(GifErrorString(gif->Error));
      error = 0;
      // Closing writes the end of the file and can fail too; that reason is reported only when no
      // earlier one stands.
      if (EGifCloseFile(gif, &error) != GIF_OK && written) result = Status::failure(GifErrorString(error));
    }
  }
  std::free(palette);
  std::free(indices);
  return result;
}

// Returns nullptr when there is nothing to tell; otherwise a constant string that the caller must
// not free.
const char* gifDelayNote(const ExportFrames& frames) {
  return anyFasterThanGifShows(frames) ? "GIF frames shorter than 2/100 s are written as 2/100 s" : nullptr;
}
