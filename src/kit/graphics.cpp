// Graphics and pixel images. A decoded file lives once, in a pixel store that
// graphics and pixel images share by reference count; a graphic is a small
// record naming a rectangle of a store and the transparent colour it was made
// with, so cutting a sheet into cells copies no pixels.

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kit/canvas.h"
#include "kit/kit.h"
#include "kit/files.h"
#include "kit/kit_state.h"
#include "kit/memory.h"
#include "kit/readers/image_readers.h"
#include "kit/threads.h"

namespace {

struct PixelStore {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int references = 0;
};

struct GraphicRecord {
  int store = -1;  // -1: the slot is free
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  KitColor transparent = 0;
};

struct PixelImageRecord {
  int store = -1;
};

// The graphics' records in blocks of a fixed size that never move: a million
// cells' records are added without copies or a doubled reserve, in a few
// large blocks backed by huge pages where the system has them, so that
// cutting a sheet into cells costs few allocations and page faults.
class GraphicTable {
 public:
  GraphicTable() = default;
  GraphicTable(const GraphicTable&) = delete;
  GraphicTable& operator=(const GraphicTable&) = delete;
  ~GraphicTable() { release(); }

  size_t size() const { return count_; }
  GraphicRecord& operator[](size_t index) { return blocks_[index >> kBlockBits][index & kBlockMask]; }
  void emplace_back() {
    if (count_ == blocks_.size() << kBlockBits) {
      auto* block = static_cast<GraphicRecord*>(kitAllocateLargeBlock(kBlockBytes));
      if (!block) std::abort();  // out of memory ends the program, as a standard container would
      blocks_.push_back(block);
    }
    new (&(*this)[count_]) GraphicRecord();
    ++count_;
  }
  void release() {
    for (GraphicRecord* block : blocks_) kitFreeLargeBlock(block, kBlockBytes);
    std::vector<GraphicRecord*>().swap(blocks_);
    count_ = 0;
  }

 private:
  // 2^17 records of 24 bytes, 3 MB, in a block of whole huge pages (the
  // part never written is never given memory).
  static constexpr int kBlockBits = 17;
  static constexpr size_t kBlockMask = (size_t{1} << kBlockBits) - 1;
  static constexpr size_t kBlockBytes =
      (sizeof(GraphicRecord) << kBlockBits) / kHugePageBytes * kHugePageBytes + kHugePageBytes;
  std::vector<GraphicRecord*> blocks_;
  size_t count_ = 0;
};

std::vector<PixelStore> stores;
std::vector<int> freeStores;
GraphicTable graphics;
std::vector<int> freeGraphics;
std::vector<PixelImageRecord> pixelImages;
std::vector<int> freePixelImages;

// The file the last graphic was decoded from, so that the pixel image of the
// same file can share that decode.
struct RecentDecode {
  std::string path;
  FileStamp stamp;
  int store = -1;
};
RecentDecode recentDecode;

// The index of a free slot of slots, one let go before or a new one at the end.
template <typename Slots>
int takeSlot(Slots& slots, std::vector<int>& freeSlots) {
  if (freeSlots.empty()) {
    slots.emplace_back();
    return static_cast<int>(slots.size()) - 1;
  }
  const int index = freeSlots.back();
  freeSlots.pop_back();
  return index;
}

int addStore(const DecodedImage& image) {
  const int index = takeSlot(stores, freeStores);
  stores[index] = PixelStore{image.pixels, image.width, image.height, 0};
  return index;
}

// Giving a large block back to the system (unmapping its pages) would hold
// the frame loop up to a frame's time for the 4096 x 4096 sheet a reload lets
// go of, or a decode it throws away: such a block is freed on a thread of its
// own, started as it is let go, so memory is given back as soon as before.
constexpr size_t kBlockFreedAside = 16u << 20;
struct FreeingAside {
  std::thread thread;
  ~FreeingAside() { finish(); }
  void finish() {
    if (thread.joinable()) thread.join();
  }
};
FreeingAside freeingAside;

void freePixels(std::uint32_t* pixels, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (bytes < kBlockFreedAside) {
    std::free(pixels);
    return;
  }
  // One at a time; the block before was freed long ago. Where no thread can
  // be had, the frame frees the block itself.
  freeingAside.finish();
  if (!startThread(freeingAside.thread, [](void* block) { std::free(block); }, pixels)) std::free(pixels);
}

void releaseStore(int index) {
  PixelStore& store = stores[index];
  if (--store.references > 0) return;
  freePixels(store.pixels, store.width, store.height);
  store = PixelStore{};
  freeStores.push_back(index);
  if (recentDecode.store == index) recentDecode.store = -1;
}

// Handles count from 1, so that 0 can mean "none" to the callers.
int addGraphic(const GraphicRecord& record) {
  const int index = takeSlot(graphics, freeGraphics);
  graphics[index] = record;
  ++stores[record.store].references;
  return index + 1;
}

int addPixelImage(int store) {
  const int index = takeSlot(pixelImages, freePixelImages);
  pixelImages[index].store = store;
  ++stores[store].references;
  return index + 1;
}

const GraphicRecord* graphicByHandle(int handle) {
  if (handle < 1 || handle > static_cast<int>(graphics.size())) return nullptr;
  const GraphicRecord& record = graphics[handle - 1];
  return record.store >= 0 ? &record : nullptr;
}

// Whether a rectangle of a graphic lies wholly inside it and holds a pixel.
bool rectInside(const GraphicRecord& record, int x, int y, int width, int height) {
  return x >= 0 && y >= 0 && width > 0 && height > 0 && width <= record.width - x && height <= record.height - y;
}

// Mixes one source pixel onto the target under the draw's weight; pixels of the
// graphic's transparent colour are left out.
inline void putPixel(std::uint32_t& target, std::uint32_t source, std::uint32_t weight, bool skipColor,
                     KitColor transparent) {
  if (skipColor && (source & 0xFFFFFF) == transparent) return;
  std::uint32_t alpha = source >> 24;
  if (weight != 255) alpha = (alpha * weight + 127) / 255;
  if (alpha == 255) {
    target = source & 0xFFFFFF;
  } else if (alpha != 0) {
    target = mixPixel(target, source & 0xFFFFFF, alpha);
  }
}

}  // namespace

void graphicsEnd() {
  freeingAside.finish();
  for (PixelStore& store : stores) std::free(store.pixels);
  std::vector<PixelStore>().swap(stores);
  std::vector<int>().swap(freeStores);
  graphics.release();
  std::vector<int>().swap(freeGraphics);
  std::vector<PixelImageRecord>().swap(pixelImages);
  std::vector<int>().swap(freePixelImages);
  recentDecode = RecentDecode{};
}

int kitLoadGraphic(const char* path) {
  recentDecode = RecentDecode{};
  if (!path) return -1;
  const FileStamp stamp = fileStamp(path);
  if (stamp.kind != FileKind::Regular) return -1;
  DecodedImage image;
  if (!decodeImageFile(path, image)) return -1;
  int store = addStore(image);
  int handle = addGraphic(GraphicRecord{store, 0, 0, image.width, image.height, kitState().transparentColor});
  recentDecode = RecentDecode{path, stamp, store};
  return handle;
}

int kitGraphicSize(int graphic, int* width, int* height) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  if (width) *width = record->width;
  if (height) *height = record->height;
  return 0;
}

int kitSubGraphic(int x, int y, int width, int height, int source) {
  const GraphicRecord* parent = graphicByHandle(source);
  if (!parent || !rectInside(*parent, x, y, width, height)) return -1;
  GraphicRecord record = *parent;  // the same pixels and transparent colour
  record.x += x;
  record.y += y;
  record.width = width;
  record.height = height;
  return addGraphic(record);
}

int kitGraphicPlace(int graphic, int* x, int* y) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  *x = record->x;
  *y = record->y;
  return 0;
}

int kitDeleteGraphic(int graphic) {
  if (!graphicByHandle(graphic)) return -1;
  GraphicRecord& record = graphics[graphic - 1];
  int store = record.store;
  record = GraphicRecord{};
  freeGraphics.push_back(graphic - 1);
  releaseStore(store);
  return 0;
}

int kitSetTransparentColor(int red, int green, int blue) {
  kitState().transparentColor = kitColor(red, green, blue);
  return 0;
}

int kitDrawGraphic(int x, int y, int graphic, int transparent) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  return kitDrawGraphicRect(x, y, 0, 0, record->width, record->height, graphic, transparent);
}

int kitDrawStretchedGraphic(int x1, int y1, int x2, int y2, int graphic, int transparent) {
  if (x2 <= x1 || y2 <= y1) return 0;  // an empty rectangle shows nothing
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  return kitDrawStretchedGraphicRect(x1, y1, x2, y2, 0, 0, record->width, record->height, graphic, transparent);
}

int kitDrawGraphicRect(int x, int y, int rectX, int rectY, int width, int height, int graphic, int transparent) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record || !kitState().started || !rectInside(*record, rectX, rectY, width, height)) return -1;
  KitState& k = kitState();
  const PixelStore& store = stores[record->store];
  std::uint32_t weight = blendWeight(k);
  int left = std::max(x, 0);
  int right = std::min(x + width, kSurfaceWidth);
  int top = std::max(y, 0);
  int bottom = std::min(y + height, kSurfaceHeight);
  const int sourceLeft = record->x + rectX;
  const int sourceTop = record->y + rectY;
  for (int py = top; py < bottom; ++py) {
    const std::uint32_t* source =
        store.pixels + static_cast<size_t>(sourceTop + py - y) * store.width + sourceLeft - x;
    std::uint32_t* target = k.backBuffer.data() + py * kSurfaceWidth;
    for (int px = left; px < right; ++px) {
      putPixel(target[px], source[px], weight, transparent != 0, record->transparent);
    }
  }
  return 0;
}

int kitDrawStretchedGraphicRect(int x1, int y1, int x2, int y2, int rectX, int rectY, int width, int height,
                                int graphic, int transparent) {
  if (x2 <= x1 || y2 <= y1) return 0;  // an empty rectangle shows nothing
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record || !kitState().started || !rectInside(*record, rectX, rectY, width, height)) return -1;
  KitState& k = kitState();
  const PixelStore& store = stores[record->store];
  std::uint32_t weight = blendWeight(k);
  int left = std::max(x1, 0);
  int right = std::min(x2, kSurfaceWidth);
  int top = std::max(y1, 0);
  int bottom = std::min(y2, kSurfaceHeight);
  if (left >= right || top >= bottom) return 0;
  // Nearest pixel: the source pixel under each target pixel's centre.
  static int sourceColumn[kSurfaceWidth];
  const long long spanX = x2 - x1;
  const long long spanY = y2 - y1;
  const int sourceLeft = record->x + rectX;
  const int sourceTop = record->y + rectY;
  for (int px = left; px < right; ++px) {
    sourceColumn[px] = sourceLeft + static_cast<int>((2LL * (px - x1) + 1) * width / (2 * spanX));
  }
  for (int py = top; py < bottom; ++py) {
    int sourceRow = sourceTop + static_cast<int>((2LL * (py - y1) + 1) * height / (2 * spanY));
    const std::uint32_t* source = store.pixels + static_cast<size_t>(sourceRow) * store.width;
    std::uint32_t* target = k.backBuffer.data() + py * kSurfaceWidth;
    for (int px = left; px < right; ++px) {
      putPixel(target[px], source[sourceColumn[px]], weight, transparent != 0, record->transparent);
    }
  }
  return 0;
}

int kitLoadPixelImage(const char* path) {
  if (!path) return -1;
  int store = -1;
  if (recentDecode.store >= 0 && recentDecode.path == path && fileStamp(path) == recentDecode.stamp) {
    store = recentDecode.store;  // the graphic of this file was just decoded: share it
  } else {
    DecodedImage image;
    if (!decodeImageFile(path, image)) return -1;
    store = addStore(image);
  }
  recentDecode = RecentDecode{};
  return addPixelImage(store);
}

int kitDecodeImageFile(const char* path, KitDecodedImage* image) {
  if (!path || !image) return -1;
  return decodeImageFile(path, *image) ? 0 : -1;
}

int kitMakeGraphicFromDecoded(KitDecodedImage* image, int* graphic, int* pixelImage) {
  if (!image || !image->pixels || !graphic || !pixelImage) return -1;
  const int store = addStore(*image);
  *image = KitDecodedImage{};
  *graphic = addGraphic(GraphicRecord{store, 0, 0, stores[store].width, stores[store].height,
                                      kitState().transparentColor});
  *pixelImage = addPixelImage(store);
  return 0;
}

void kitFreeDecodedImage(KitDecodedImage* image) {
  freePixels(image->pixels, image->width, image->height);
  *image = KitDecodedImage{};
}

int kitPixelImageColor(int image, int x, int y, int* red, int* green, int* blue, int* alpha) {
  if (image < 1 || image > static_cast<int>(pixelImages.size()) || pixelImages[image - 1].store < 0) return -1;
  const PixelStore& store = stores[pixelImages[image - 1].store];
  if (x < 0 || y < 0 || x >= store.width || y >= store.height) return -1;
  std::uint32_t p = store.pixels[static_cast<size_t>(y) * store.width + x];
  if (red) *red = (p >> 16) & 0xFF;
  if (green) *green = (p >> 8) & 0xFF;
  if (blue) *blue = p & 0xFF;
  if (alpha) *alpha = p >> 24;
  return 0;
}

int kitDeletePixelImage(int image) {
  if (image < 1 || image > static_cast<int>(pixelImages.size()) || pixelImages[image - 1].store < 0) return -1;
  int store = pixelImages[image - 1].store;
  pixelImages[image - 1].store = -1;
  freePixelImages.push_back(image - 1);
  releaseStore(store);
  return 0;
}

int kitGraphicView(int graphic, const std::uint32_t** pixels, int* stride, KitColor* transparent) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  const PixelStore& store = stores[record->store];
  if (pixels) *pixels = store.pixels + static_cast<size_t>(record->y) * store.width + record->x;
  if (stride) *stride = store.width;
  if (transparent) *transparent = record->transparent;
  return 0;
}

KitColor kitPixelOver(KitColor background, std::uint32_t pixel) {
  std::uint32_t target = background;
  putPixel(target, pixel, 255, false, 0);
  return target;
}
