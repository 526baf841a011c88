// Conversions between the program's cp932 texts and UTF-8 at the edges
// (file names from the system, typed text, the replay dumps).
#pragma once

#include <cstdint>
#include <string>

// False when some character of the UTF-8 text has no cp932 form.
bool utf8ToCp932(const std::string& utf8, std::string& cp932);
// Bytes that are no valid cp932 come out as U+FFFD.
std::string cp932ToUtf8(const std::string& cp932);
// Byte count of the cp932 character that starts with this byte (1 or 2).
int cp932CharLength(unsigned char leadByte);
// Unicode code point of one cp932 character (a byte, or lead << 8 | trail); 0 if none.
std::uint32_t cp932ToCodePoint(std::uint16_t code);
