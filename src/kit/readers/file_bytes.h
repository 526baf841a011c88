// Little-endian fields and file sizes, as the readers of binary headers need them.
#pragma once

#include <cstdint>
#include <cstdio>

inline int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

inline std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The file's size in bytes, or -1; the read position is left where it was.
inline long long fileSize(std::FILE* file) {
  const long long here = std::ftell(file);
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long long size = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) return -1;
  return size;
}
