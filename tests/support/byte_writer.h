// Numbers appended to a file made by hand, low byte first or high byte first.
#pragma once

#include <cstdint>
#include <string>

inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline void putBig16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
  s.push_back(static_cast<char>(v & 0xFF));
}
inline void putBig32(std::string& s, std::uint32_t v) {
  putBig16(s, v >> 16);
  putBig16(s, v & 0xFFFF);
}
