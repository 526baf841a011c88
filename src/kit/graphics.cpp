// Graphics and pixel images. A decoded file lives once, in a pixel store that
// graphics and pixel images share by reference count; a graphic is a small
// record naming a store and the transparent colour it was made with. Cells are
// rectangles of the sheet's graphic, drawn from it in place.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kit/canvas.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "kit/kit_state.h"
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
  KitColor transparent = 0;
};

struct PixelImageRecord {
  int store = -1;
};

std::vector<PixelStore> stores;
std::vector<int> freeStores;
std::vector<GraphicRecord> graphics;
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
  std::uint32_t* pixels = nullptr;  // the block being freed, width x height
  int width = 0;
  int height = 0;
  ~FreeingAside() { finish(); }
  void finish() {
    if (thread.joinable()) thread.join();
  }
};
FreeingAside freeingAside;

void freePixels(std::uint32_t* pixels, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (bytes < kBlockFreedAside) {
    releasePixels(pixels, width, height);
    return;
  }
  // One at a time; the block before was freed long ago. Where no thread can
  // be had, the frame frees the block itself.
  freeingAside.finish();
  freeingAside.pixels = pixels;
  freeingAside.width = width;
  freeingAside.height = height;
  const auto freeBlock = [](void* aside) {
    const FreeingAside& block = *static_cast<FreeingAside*>(aside);
    releasePixels(block.pixels, block.width, block.height);
  };
  if (!startThread(freeingAside.thread, freeBlock, &freeingAside)) releasePixels(pixels, width, height);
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
  const PixelStore& store = stores[record.store];
  return x >= 0 && y >= 0 && width > 0 && height > 0 && width <= store.width - x && height <= store.height - y;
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
  for (PixelStore& store : stores) releasePixels(store.pixels, store.width, store.height);
  std::vector<PixelStore>().swap(stores);
  std::vector<int>().swap(freeStores);
  std::vector<GraphicRecord>().swap(graphics);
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
  int handle = addGraphic(GraphicRecord{store, kitState().transparentColor});
  recentDecode = RecentDecode{path, stamp, store};
  return handle;
}

int kitGraphicSize(int graphic, int* width, int* height) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  if (width) *width = stores[record->store].width;
  if (height) *height = stores[record->store].height;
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
  const PixelStore& store = stores[record->store];
  return kitDrawGraphicRect(x, y, 0, 0, store.width, store.height, graphic, transparent);
}

int kitDrawStretchedGraphic(int x1, int y1, int x2, int y2, int graphic, int transparent) {
  if (x2 <= x1 || y2 <= y1) return 0;  // an empty rectangle shows nothing
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  const PixelStore& store = stores[record->store];
  return kitDrawStretchedGraphicRect(x1, y1, x2, y2, 0, 0, store.width, store.height, graphic, transparent);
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
  for (int py = top; py < bottom; ++py) {
    const std::uint32_t* source = store.pixels + static_cast<size_t>(rectY + py - y) * store.width + rectX - x;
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
  for (int px = left; px < right; ++px) {
    sourceColumn[px] = rectX + static_cast<int>((2LL * (px - x1) + 1) * width / (2 * spanX));
  }
  for (int py = top; py < bottom; ++py) {
    int sourceRow = rectY + static_cast<int>((2LL * (py - y1) + 1) * height / (2 * spanY));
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
  *graphic = addGraphic(GraphicRecord{store, kitState().transparentColor});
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

int kitGraphicView(int graphic, KitPixelView* view, KitColor* transparent) {
  const GraphicRecord* record = graphicByHandle(graphic);
  if (!record) return -1;
  const PixelStore& store = stores[record->store];
  if (view) *view = KitPixelView{store.pixels, store.width, store.height, store.width};
  if (transparent) *transparent = record->transparent;
  return 0;
}

KitColor kitPixelOver(KitColor background, std::uint32_t pixel) {
  std::uint32_t target = background;
  putPixel(target, pixel, 255, false, 0);
  return target;
}
