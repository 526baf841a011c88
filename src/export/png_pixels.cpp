/*
 * Settles how the frames' pixels are stored in a PNG and turns each row into filtered bytes.
 * choosePngLayout must run first: it picks the colour type and, for a palette, leaves the table
 * mapping each colour to its index. pngRowBytes then looks pixels up in that same table, so it may
 * only be given pixels of the frames the layout was chosen from. filterPngRow takes its output,
 * with the unfiltered bytes of the row above.
 */
#include "export/png_pixels.h"

#include <cstdlib>

namespace {

enum class Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };
// The order decides ties: filterPngRow changes filter only for a strictly smaller sum, so the
// earlier one stays.
constexpr Filter kFilters[] = {Filter::None, Filter::Sub, Filter::Up, Filter::Average, Filter::Paeth};

constexpr int kPaletteLimit = 256;

bool isOpaque(std::uint32_t pixel) { return pixel >> 24 == 0xFF; }

// The slot that holds colour, or the free one where it belongs. The product wraps at 32 bits and
// its top 9 bits give 0 to 511, one per slot; a taken slot sends the search to the next, from 511
// back to 0. At most 256 of the 512 slots are ever filled, so a free one ends the search.
int slotOf(const PngColourTable& table, std::uint32_t colour) {
  int slot = static_cast<int>((colour * 2654435761u) >> 23);
  while (table.entries[slot] != PngColourTable::kFree && table.keys[slot] != colour) {
    slot = (slot + 1) & (PngColourTable::kSlots - 1);
  }
  return slot;
}

// Gathers the distinct colours into layout's palette in the order they first
// occur; false when there are more than a palette holds.
bool gatherPalette(const ExportFrames& frames, PngPixelLayout& layout, PngColourTable& table) {
  // Only the entries need clearing: slotOf looks at a slot's key only after finding its entry
  // taken.
  for (std::int16_t& entry : table.entries) entry = PngColourTable::kFree;
  std::uint32_t last = 0;
  bool haveLast = false;
  for (int picture = 0; picture < frames.pictureCount; ++picture) {
    for (int y = 0; y < frames.height; ++y) {
      const std::uint32_t* row = frames.pictures[picture] + static_cast<size_t>(y) * frames.stride;
      for (int x = 0; x < frames.width; ++x) {
        // Runs of one colour skip the table; the run carries on across rows and pictures.
        if (haveLast && row[x] == last) continue;
        last = row[x];
        haveLast = true;
        const int slot = slotOf(table, last);
        if (table.entries[slot] != PngColourTable::kFree) continue;
        // Reached only by a colour not yet kept, so exactly 256 colours still pass and the 257th
        // gives up, leaving layout and table partly filled.
        if (layout.paletteSize == kPaletteLimit) return false;
        table.keys[slot] = last;
        table.entries[slot] = static_cast<std::int16_t>(layout.paletteSize);
        layout.palette[layout.paletteSize++] = last;
      }
    }
  }
  return true;
}

// The translucent colours first, so that the transparency chunk stops at the
// last of them; the table follows the new order.
void putTranslucentFirst(PngPixelLayout& layout, PngColourTable& table) {
  std::uint32_t ordered[kPaletteLimit];
  int count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < layout.paletteSize; ++i) {
      // Pass 0 takes the translucent colours, pass 1 the opaque ones, each in their old order:
      // opaque A, translucent B, opaque C become B, A, C with translucentEntries 1.
      if (isOpaque(layout.palette[i]) == (pass == 1)) ordered[count++] = layout.palette[i];
    }
    if (pass == 0) layout.translucentEntries = count;
  }
  for (int i = 0; i < count; ++i) {
    layout.palette[i] = ordered[i];
    // Each colour is already in the table, so its slot stays and only the index kept there
    // changes.
    table.entries[slotOf(table, ordered[i])] = static_cast<std::int16_t>(i);
  }
}

bool allOpaque(const ExportFrames& frames) {
  for (int picture = 0; picture < frames.pictureCount; ++picture) {
    for (int y = 0; y < frames.height; ++y) {
      const std::uint32_t* row = frames.pictures[picture] + static_cast<size_t>(y) * frames.stride;
      for (int x = 0; x < frames.width; ++x) {
        if (!isOpaque(row[x])) return false;
      }
    }
  }
  return true;
}

// Bytes from a pixel to the one it is filtered against.
size_t filterDistance(const PngPixelLayout& layout) {
  // With eight bits a sample this is also the bytes per pixel, which choosePngLayout uses to size
  // a row.
  switch (layout.colourType) {
    case PngColourType::Rgb: return 3;
    case PngColourType::Rgba: return 4;
    case PngColourType::Palette: return 1;
  }
  return 1;
}

// The neighbour nearest to left + up - upLeft. Ties go to left, then up, as the PNG format lays
// down; another order would decode to other pixels. With left 10, up 20 and upLeft 15 the estimate
// is 15, so upLeft is taken.
std::uint8_t paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Calls take(i, byte) with each filtered byte of row under filter; stops when take returns false.
template <typename Take>
void applyFilter(Filter filter, const std::uint8_t* row, const std::uint8_t* above, size_t bytes, size_t distance,
                 Take take) {
  for (size_t i = 0; i < bytes; ++i) {
    // Neighbours left of the row's first pixel count as 0.
    const int left = i >= distance ? row[i - distance] : 0;
    const int upLeft = i >= distance ? above[i - distance] : 0;
    int predicted = 0;
    switch (filter) {
      case Filter::None: predicted = 0; break;
      case Filter::Sub: predicted = left; break;
      case Filter::Up: predicted = above[i]; break;
      case Filter::Average: predicted = (left + above[i]) >> 1; break;
      case Filter::Paeth: predicted = paeth(left, above[i], upLeft); break;
    }
    // The difference wraps modulo 256 and the decoder's addition wraps back: 3 predicted as 5 is
    // stored as 254.
    if (!take(i, static_cast<std::uint8_t>(row[i] - predicted))) return;
  }
}

}  // namespace

PngPixelLayout choosePngLayout(const ExportFrames& frames, PngColourTable& table) {
  PngPixelLayout layout;
  const size_t width = static_cast<size_t>(frames.width);
  if (gatherPalette(frames, layout, table)) {
    putTranslucentFirst(layout, table);
    layout.colourType = PngColourType::Palette;
  } else {
    // Drops the 256 colours gathered before the search gave up; translucentEntries is still 0,
    // since the reordering did not run.
    layout.paletteSize = 0;
    layout.colourType = allOpaque(frames) ? PngColourType::Rgb : PngColourType::Rgba;
  }
  layout.rowBytes = width * filterDistance(layout);
  return layout;
}

void pngRowBytes(const PngPixelLayout& layout, const PngColourTable& table, const std::uint32_t* pixels, int width,
                 std::uint8_t* row) {
  switch (layout.colourType) {
    case PngColourType::Rgba:
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        // Shifts put the bytes in PNG's order of red, green, blue, alpha whatever the machine's
        // byte order.
        row[0] = static_cast<std::uint8_t>(p >> 16);
        row[1] = static_cast<std::uint8_t>(p >> 8);
        row[2] = static_cast<std::uint8_t>(p);
        row[3] = static_cast<std::uint8_t>(p >> 24);
        row += 4;
      }
      return;
    case PngColourType::Rgb:
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        row[0] = static_cast<std::uint8_t>(p >> 16);
        row[1] = static_cast<std::uint8_t>(p >> 8);
        row[2] = static_cast<std::uint8_t>(p);
        row += 3;
      }
      return;
    case PngColourType::Palette: {
      // Read before the loop, so width must be at least 1.
      std::uint32_t last = pixels[0];
      int entry = table.entries[slotOf(table, last)];
      for (int x = 0; x < width; ++x) {
        if (pixels[x] != last) {
          last = pixels[x];
          entry = table.entries[slotOf(table, last)];
        }
        row[x] = static_cast<std::uint8_t>(entry);
      }
      return;
    }
  }
}

void filterPngRow(const PngPixelLayout& layout, const std::uint8_t* row, const std::uint8_t* above,
                  std::uint8_t* out) {
  const size_t bytes = layout.rowBytes, distance = filterDistance(layout);
  Filter chosen = Filter::None;
  if (layout.colourType != PngColourType::Palette) {
    unsigned long best = ~0UL;
    for (Filter filter : kFilters) {
      unsigned long sum = 0;
      applyFilter(filter, row, above, bytes, distance, [&](size_t, std::uint8_t b) {
        // A byte costs its distance from 0 as a signed value: 3 costs 3, 254 costs 2. The trial
        // stops once its sum reaches the best so far, as it can no longer win.
        sum += b < 128 ? b : 256 - b;
        return sum < best;
      });
      if (sum < best) {
        best = sum;
        chosen = filter;
      }
    }
  }
  out[0] = static_cast<std::uint8_t>(chosen);
  // The trials kept sums only, so the chosen filter runs again to store its bytes. out must not
  // overlap row, whose earlier bytes are still read as left neighbours.
  applyFilter(chosen, row, above, bytes, distance, [&](size_t i, std::uint8_t b) {
    out[1 + i] = b;
    return true;
  });
}
