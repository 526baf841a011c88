#include "kit/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Converts all of in; false on the first character that cannot be converted.
bool convertAll(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || r != 0) return false;  // r > 0: lossy conversions
  out.resize(out.size() - dstLeft);
  return true;
}

}  // namespace

bool utf8ToCp932(const std::string& utf8, std::string& cp932) {
  return convertAll("CP932", "UTF-8", utf8, cp932);
}

int cp932CharLength(unsigned char b) {
  return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
}

std::uint32_t cp932ToCodePoint(std::uint16_t code) {
  std::string in;
  if (code > 0xFF) in.push_back(static_cast<char>(code >> 8));
  in.push_back(static_cast<char>(code & 0xFF));
  std::string out;
  if (!convertAll("UTF-32LE", "CP932", in, out) || out.size() != 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(out.data());
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::string cp932ToUtf8(const std::string& cp932) {
  std::string whole;
  if (convertAll("UTF-8", "CP932", cp932, whole)) return whole;
  // Character by character, so one bad byte does not lose the rest.
  std::string out;
  for (size_t i = 0; i < cp932.size();) {
    size_t n = cp932CharLength(static_cast<unsigned char>(cp932[i]));
    if (i + n > cp932.size()) n = cp932.size() - i;
    std::string piece;
    if (convertAll("UTF-8", "CP932", cp932.substr(i, n), piece)) {
      out += piece;
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += n;
  }
  return out;
}
