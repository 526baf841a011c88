// cp932 by the kit's own table, so every platform converts alike. Characters
// are written only as a code that reads back as the same character: look-alikes
// such as U+301C for the code of U+FF5E are refused, as Windows refuses them.
#include "kit/encoding.h"

#include <algorithm>

#include "kit/cp932_table.h"

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Reads one UTF-8 character at text[at]; false on a malformed, overlong or surrogate sequence.
bool readUtf8(const std::string& text, size_t& at, std::uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int more = 0;
  // The smallest code point that needs this many bytes; anything below it is an overlong form,
  // such as E0 80 80, which decodes to 0.
  std::uint32_t least = 0;
  if (lead < 0x80) {
    codePoint = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    codePoint = lead & 0x1F, more = 1, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    codePoint = lead & 0x0F, more = 2, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    codePoint = lead & 0x07, more = 3, least = 0x10000;
  } else {
    return false;
  }
  // Checked before the loop so that a sequence cut off by the end of the text is refused, not read
  // past.
  if (at + 1 + more > text.size()) return false;
  for (int i = 1; i <= more; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    // Each following byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
  // The position moves only on success; on failure it still points at the bad lead byte.
  at += 1 + more;
  return true;
}

// Writes at most three bytes, enough because its caller passes 16-bit table values or U+FFFD.
void appendUtf8(std::uint32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | codePoint >> 6));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | codePoint >> 12));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Closes the gap between the two lead ranges: 0x9F gives 30, 0xE0 gives 31 and 0xFC gives 59.
// Other bytes must be ruled out first.
int leadIndex(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0xA0 - 0x81); }

}  // namespace

// Builds the result aside, so cp932 keeps its old value when any character is refused.
bool utf8ToCp932(const std::string& utf8, std::string& cp932) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    std::uint32_t codePoint = 0;
    if (!readUtf8(utf8, at, codePoint)) return false;
    const Cp932Encoding* end = kCp932Encodings + kCp932EncodingCount;
    // The binary search relies on the table being sorted by code point. One above 0xFFFF is
    // greater than every entry, so the search ends at end and the text is refused.
    const Cp932Encoding* found = std::lower_bound(
        kCp932Encodings, end, codePoint, [](const Cp932Encoding& e, std::uint32_t c) { return e.codePoint < c; });
    if (found == end || found->codePoint != codePoint) return false;
    if (found->code > 0xFF) out.push_back(static_cast<char>(found->code >> 8));
    out.push_back(static_cast<char>(found->code & 0xFF));
  }
  cp932 = std::move(out);
  return true;
}

int cp932CharLength(unsigned char b) {
  return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
}

std::uint32_t cp932ToCodePoint(std::uint16_t code) {
  if (code <= 0xFF) return kCp932SingleByte[code];
  const auto lead = static_cast<unsigned char>(code >> 8);
  const int trail = code & 0xFF;
  // Without these tests a bad lead or a trail below 0x40 would index another row or leave the
  // table. For 0x82A0 the index is 1 * 192 + 0xA0 - 0x40 = 288.
  if (cp932CharLength(lead) != 2 || trail < kCp932TrailFirst) return 0;
  return kCp932DoubleByte[leadIndex(lead) * kCp932TrailCount + trail - kCp932TrailFirst];
}

std::string cp932ToUtf8(const std::string& cp932) {
  std::string out;
  for (size_t i = 0; i < cp932.size();) {
    const auto lead = static_cast<unsigned char>(cp932[i]);
    const size_t length = static_cast<size_t>(cp932CharLength(lead));
    std::uint32_t codePoint = 0;
    // A lead byte at the very end has no trail, so codePoint stays 0 and becomes U+FFFD.
    if (i + length <= cp932.size()) {
      const std::uint16_t code =
          length == 2 ? static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(cp932[i + 1])) : lead;
      codePoint = cp932ToCodePoint(code);
    }
    // Bytes that are no cp932 character read as U+FFFD; byte 0 is U+0000.
    appendUtf8(codePoint == 0 && lead != 0 ? kReplacement : codePoint, out);
    // An unassigned pair is passed over whole and gives one U+FFFD, not two.
    i = std::min(i + length, cp932.size());
  }
  return out;
}
