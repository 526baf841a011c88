// Image file readers. Each decodes into 32-bit pixels 0xAARRGGBB, rows from the
// top, or refuses the file; none keeps anything after it returns.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kit/kit.h"

// Refused outright: images whose pixels would not sensibly fit in memory.
constexpr int kMaxImageSide = 16384;
constexpr long long kMaxImagePixels = 1LL << 28;

// Pixels from allocatePixels, width * height.
using DecodedImage = KitDecodedImage;

bool imageSizeAllowed(long long width, long long height);
// Allocates the pixel block of an image of an allowed size, zeroed (transparent
// black); null when refused or out of memory.
std::uint32_t* allocatePixels(long long width, long long height);
// Gives back a block from allocatePixels, with the same size.
void releasePixels(std::uint32_t* pixels, long long width, long long height);

// Each reader starts at the beginning of the file; false refuses it, with nothing allocated.
bool readBmp(std::FILE* file, DecodedImage& out);
bool readJpeg(std::FILE* file, DecodedImage& out);
bool readPng(std::FILE* file, DecodedImage& out);
bool readArgb(std::FILE* file, DecodedImage& out);
bool readTga(std::FILE* file, DecodedImage& out);
bool readDds(std::FILE* file, DecodedImage& out);

// Tries the readers in the order BMP, JPEG, PNG, ARGB, TGA, DDS; the first that succeeds wins.
bool decodeImageFile(const char* path, DecodedImage& out);
