// The cp932 <-> Unicode table (src/kit/cp932_table.cpp, written by
// scripts/generate-cp932-table.py). All cp932 characters are in the BMP.
#pragma once

#include <cstdint>

constexpr int kCp932LeadCount = 60;     // lead bytes 0x81-0x9F, 0xE0-0xFC
constexpr int kCp932TrailFirst = 0x40;  // trail bytes 0x40-0xFF, some unused
constexpr int kCp932TrailCount = 0xC0;
constexpr int kCp932EncodingCount = 9397;

// Code point of each single byte; 0 where the byte is a lead byte or unused (byte 0 is U+0000).
extern const std::uint16_t kCp932SingleByte[256];
// Code point of lead, trail at [leadIndex * kCp932TrailCount + trail - kCp932TrailFirst]; 0 if none.
extern const std::uint16_t kCp932DoubleByte[kCp932LeadCount * kCp932TrailCount];

struct Cp932Encoding {
  std::uint16_t codePoint;
  std::uint16_t code;  // a byte, or lead << 8 | trail
};
// Every character some cp932 code decodes to, sorted by code point, with the one
// code it is written as (where several codes decode alike, the one Windows writes too).
extern const Cp932Encoding kCp932Encodings[kCp932EncodingCount];
