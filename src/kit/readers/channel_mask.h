// One colour channel of an uncompressed pixel described by a bit mask, as BMP
// bit fields and DDS pixel formats give them.
#pragma once

#include <bit>
#include <cstdint>

// A channel without a mask reads as its fixed value.
struct Channel {
  int shift = 0;
  int bits = 0;
  std::uint32_t field = 0;
  std::uint32_t fixed = 0;
};

// Masks with holes, or with bits beyond the pixel, cannot be read as one channel.
inline bool makeChannel(std::uint32_t mask, int bitCount, std::uint32_t fixed, Channel& out) {
  out = Channel{};
  out.fixed = fixed;
  if (mask == 0) return true;
  if (bitCount < 32 && (mask >> bitCount) != 0) return false;
  out.shift = std::countr_zero(mask);
  out.field = mask >> out.shift;
  out.bits = std::popcount(out.field);
  return (out.field & (out.field + 1)) == 0;
}

// Full scale gives 255 at every width: narrow fields round to the nearest
// 8-bit value, wide ones keep their top eight bits.
inline std::uint32_t channelValue(std::uint32_t pixel, const Channel& channel) {
  if (channel.field == 0) return channel.fixed;
  const std::uint32_t value = (pixel >> channel.shift) & channel.field;
  if (channel.bits >= 8) return value >> (channel.bits - 8);
  return (value * 255 + channel.field / 2) / channel.field;
}
