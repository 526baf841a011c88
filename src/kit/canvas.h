// Pixel writing on the back buffer, shared by the drawing calls.
#pragma once

#include <cstdint>

#include "kit/kit_state.h"

// Mixes colour over the pixel with weight alpha (0 to 255).
inline std::uint32_t mixPixel(std::uint32_t under, std::uint32_t over, std::uint32_t alpha) {
  std::uint32_t inverse = 255 - alpha;
  std::uint32_t rb = ((over & 0xFF00FF) * alpha + (under & 0xFF00FF) * inverse);
  std::uint32_t g = ((over & 0x00FF00) * alpha + (under & 0x00FF00) * inverse);
  // Divide by 255 with rounding, per channel.
  rb = ((rb + 0x800080 + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  g = ((g + 0x008000 + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
  return rb | g;
}

// Weight of a drawn pixel under the current blend mode (255 when none).
inline std::uint32_t blendWeight(const KitState& k) {
  return k.blendMode == KitBlendAlpha ? static_cast<std::uint32_t>(k.blendParam) : 255;
}

