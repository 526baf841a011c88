// Little-endian fields, file sizes and a byte stream, as the readers of binary
// formats need them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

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

// A file read byte by byte through a block buffer, for run-length data; false
// once the file has no more bytes.
struct ByteStream {
  std::FILE* file;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 16);
  size_t size = 0;
  size_t position = 0;

  bool next(unsigned& byte) {
    if (position == size) {
      size = std::fread(buffer.data(), 1, buffer.size(), file);
      position = 0;
      if (size == 0) return false;
    }
    byte = buffer[position++];
    return true;
  }

  // Passes over count bytes; false when the file has fewer.
  bool skip(long long count) {
    const long long buffered = static_cast<long long>(size - position);
    if (count <= buffered) {
      position += static_cast<size_t>(count);
      return true;
    }
    position = size = 0;
    const long long here = std::ftell(file);
    return here >= 0 && std::fseek(file, count - buffered, SEEK_CUR) == 0 && here + count - buffered <= fileSize(file);
  }

  // A little-endian value of 1 to 4 bytes.
  bool next(int bytes, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      unsigned byte = 0;
      if (!next(byte)) return false;
      value |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return true;
  }
};
