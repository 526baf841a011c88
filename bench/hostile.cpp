// Hostile image files: data that never ends, images claiming 16384 x 16384
// over a few bytes, files cut short, hundreds of JPEG scans, run-length codes
// that leave most of a huge image untouched. Each is loaded as a drop loads it
// (graphic, then pixel image) in a child process of its own; the load's time
// and how far it raised the peak resident memory are printed per case, then
// the worst case per format. Goals: a refused file in under 0.5 s and 300 MB;
// an accepted one within 1.1 x its decoded size + 64 MB.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "bench_support.h"
#include "kit/kit.h"
#include "support/byte_writer.h"
#include "support/jpeg_maker.h"

namespace {

constexpr int kSide = 16384;
constexpr double kMb = 1024.0 * 1024.0;

// Writes the bytes, then makes the file `size` bytes long; what is past the
// bytes reads as zeros without taking disk space.
void writeSparse(const std::string& path, const std::string& bytes, long long size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ftruncate(fd, size) != 0) {
    std::exit(2);
  }
  close(fd);
}
void writeBytes(const std::string& path, const std::string& bytes) {
  writeSparse(path, bytes, static_cast<long long>(bytes.size()));
}

// --- PNG ----------------------------------------------------------------------------

std::string pngChunk(const char* type, const std::string& data) {
  std::string c;
  putBig32(c, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  c += body;
  putBig32(c, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return c;
}

// A zlib stream of the prefix followed by `zeros` zero bytes. One block of a
// mebibyte of zeros, compressed after a full flush, stands alone, so it is
// compressed once and repeated; the checksum is combined to match.
std::string deflateWithZeros(const std::string& prefix, unsigned long long zeros) {
  z_stream z{};
  deflateInit(&z, 9);
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  auto feed = [&](const void* data, size_t size, int flush) {
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(size);
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(prefix.data(), prefix.size(), Z_FULL_FLUSH);
  const size_t block = 1 << 20;
  const std::vector<unsigned char> zero(block, 0);
  const unsigned long long blocks = zeros / block;
  const size_t rest = static_cast<size_t>(zeros % block);
  uLong adler = adler32(1, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
  const uLong blockAdler = adler32(1, zero.data(), static_cast<uInt>(block));
  if (blocks > 0) {
    const size_t before = out.size();
    feed(zero.data(), block, Z_FULL_FLUSH);
    const std::string once = out.substr(before);
    for (unsigned long long i = 1; i < blocks; ++i) out += once;
    for (unsigned long long i = 0; i < blocks; ++i) adler = adler32_combine(adler, blockAdler, block);
  }
  feed(zero.data(), rest, Z_FINISH);
  adler = adler32_combine(adler, adler32(1, zero.data(), static_cast<uInt>(rest)), rest);
  deflateEnd(&z);
  out.resize(out.size() - 4);
  putBig32(out, static_cast<std::uint32_t>(adler));
  return out;
}

// An 8-bit RGBA PNG whose compressed data is the given stream.
std::string pngFile(std::uint32_t width, std::uint32_t height, const std::string& stream) {
  std::string ihdr;
  putBig32(ihdr, width);
  putBig32(ihdr, height);
  ihdr += std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", stream) +
         pngChunk("IEND", "");
}

// --- JPEG ---------------------------------------------------------------------------

// Entropy-coded bits, with 0xFF bytes stuffed and the last byte padded with ones.
struct BitWriter {
  std::string out;
  std::uint32_t pending = 0;
  int count = 0;
  void put(std::uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) {
      pending = pending << 1 | ((bits >> i) & 1);
      if (++count == 8) emit();
    }
  }
  void emit() {
    out.push_back(static_cast<char>(pending));
    if (pending == 0xFF) out.push_back('\0');
    pending = 0;
    count = 0;
  }
  // Many zero bits at once, a byte at a time once aligned.
  void zeros(long long bits) {
    while (bits > 0 && count != 0) {
      put(0, 1);
      --bits;
    }
    out.append(static_cast<size_t>(bits / 8), '\0');
    put(0, static_cast<int>(bits % 8));
  }
  std::string finish() {
    if (count > 0) put(0xFF, 8 - count);
    std::string done;
    done.swap(out);
    return done;
  }
};

std::string segment(unsigned char marker, const std::string& body) {
  std::string s = {'\xFF', static_cast<char>(marker)};
  putBig16(s, static_cast<std::uint32_t>(body.size() + 2));
  return s + body;
}

// A grey 16384 x 16384 JPEG of flat black, in the given frame type, with a
// quantisation table and the Huffman tables given as (class and id, symbols
// by code length 1 then 2).
std::string jpegHead(unsigned char frame, const std::vector<std::string>& tables) {
  std::string s = "\xFF\xD8";
  s += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  std::string sof;
  sof.push_back(8);
  putBig16(sof, kSide);
  putBig16(sof, kSide);
  sof += std::string("\x01\x01\x11\x00", 4);
  s += segment(frame, sof);
  for (const std::string& table : tables) s += segment(0xC4, table);
  return s;
}

// A table whose codes are one symbol of length 1 and, optionally, one of length 2.
std::string huffmanTable(unsigned char classAndId, unsigned char first, int second) {
  std::string t(1, static_cast<char>(classAndId));
  std::string counts(16, '\0');
  counts[0] = 1;
  if (second >= 0) counts[1] = 1;
  t += counts;
  t.push_back(static_cast<char>(first));
  if (second >= 0) t.push_back(static_cast<char>(second));
  return t;
}

std::string scanHeader(int ss, int se, int ah, int al) {
  std::string body = {1, 1, 0, static_cast<char>(ss), static_cast<char>(se), static_cast<char>(ah << 4 | al)};
  return segment(0xDA, body);
}

constexpr long long kBlocks = (kSide / 8) * (kSide / 8);

// Baseline: every block is a zero DC difference and an end of block, one bit each.
std::string flatBaselineJpeg() {
  std::string s = jpegHead(0xC0, {huffmanTable(0x00, 0x00, -1), huffmanTable(0x10, 0x00, -1)});
  BitWriter bits;
  bits.zeros(2 * kBlocks);
  return s + scanHeader(0, 63, 0, 0) + bits.finish() + "\xFF\xD9";
}

// Progressive with 704 scans: the DC scan at a shift of 10 and ten refining
// scans, then the same eleven for each of the 63 AC coefficients. AC scans are
// end-of-band runs of 32767 blocks (code 0xE0) and one run of 128 (0x70).
std::string manyScanJpeg() {
  std::string s = jpegHead(0xC2, {huffmanTable(0x00, 0x00, -1), huffmanTable(0x10, 0xE0, 0x70)});
  auto zeroBitPerBlock = [] {
    BitWriter bits;
    bits.zeros(kBlocks);
    return bits.finish();
  };
  BitWriter runs;
  for (long long left = kBlocks; left > 0;) {
    if (left >= 32767 + 128) {
      runs.put(0, 1);
      runs.put(0x3FFF, 14);
      left -= 32767;
    } else {
      runs.put(0b10, 2);
      runs.put(static_cast<std::uint32_t>(left - 128), 7);
      left = 0;
    }
  }
  const std::string endOfBands = runs.finish();
  const std::string dc = zeroBitPerBlock();
  for (int k = 0; k < 64; ++k) {
    s += scanHeader(k, k, 0, 10) + (k == 0 ? dc : endOfBands);
    for (int n = 10; n >= 1; --n) s += scanHeader(k, k, n, n - 1) + (k == 0 ? dc : endOfBands);
  }
  return s + "\xFF\xD9";
}

// A small JPEG of noise written by libjpeg, its frame then patched to claim 16384 x 16384.
std::string patchedJpeg(bool progressive) {
  std::vector<unsigned char> noise(192 * 192 * 3);
  unsigned seed = 12345;
  for (unsigned char& v : noise) {
    seed = seed * 1103515245 + 12345;
    v = static_cast<unsigned char>(seed >> 16);
  }
  JpegOptions options;
  options.quality = 90;
  options.progressive = progressive;
  std::string bytes = encodeJpeg(noise, 192, 192, 3, options);
  const size_t frame = bytes.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
  for (size_t at : {frame + 5, frame + 7}) {
    bytes[at] = static_cast<char>(kSide >> 8);
    bytes[at + 1] = static_cast<char>(kSide & 0xFF);
  }
  return bytes;
}

// --- BMP, TGA, DDS, ARGB ------------------------------------------------------------

std::string bmpHeader(int bitCount, std::uint32_t compression, long long dataBytes) {
  const int palette = bitCount == 8 ? 2 : 0;
  std::string s = "BM";
  put32(s, static_cast<std::uint32_t>(std::min<long long>(54 + palette * 4 + dataBytes, 0xFFFFFFFF)));
  put32(s, 0);
  put32(s, static_cast<std::uint32_t>(54 + palette * 4));
  put32(s, 40);
  put32(s, kSide);
  put32(s, kSide);
  put16(s, 1);
  put16(s, static_cast<std::uint32_t>(bitCount));
  put32(s, compression);
  put32(s, 0);
  put32(s, 2835);
  put32(s, 2835);
  put32(s, static_cast<std::uint32_t>(palette));
  put32(s, 0);
  if (palette) {
    put32(s, 0x000000);
    put32(s, 0xFFFFFF);
  }
  return s;
}

// RLE8 rows of white runs of 255 pixels, each row ended, for the given number of rows.
std::string rleRows(int rows) {
  std::string row;
  for (int left = kSide; left > 0; left -= 255) {
    row.push_back(static_cast<char>(std::min(left, 255)));
    row.push_back(1);
  }
  row += std::string("\0\0", 2);
  std::string all;
  for (int i = 0; i < rows; ++i) all += row;
  return all;
}

std::string tgaHeader(int type, int bits) {
  std::string s = {0, 0, static_cast<char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(s, kSide);
  put16(s, kSide);
  s.push_back(static_cast<char>(bits));
  s.push_back(bits == 32 ? 0x28 : 0x20);
  return s;
}

// 32-bit run-length pixels: runs of 128, the colour changing every run.
std::string tgaRuns(long long packets) {
  std::string s;
  s.reserve(static_cast<size_t>(packets * 5));
  for (long long i = 0; i < packets; ++i) {
    s.push_back(static_cast<char>(0xFF));
    put32(s, 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
  }
  return s;
}

std::string ddsHeader(const char* fourCc) {
  std::string s = "DDS ";
  put32(s, 124);
  put32(s, 0x1007);
  put32(s, kSide);
  put32(s, kSide);
  put32(s, 0);
  put32(s, 0);
  put32(s, 1);
  for (int i = 0; i < 11; ++i) put32(s, 0);
  put32(s, 32);
  put32(s, 0x4);
  s += fourCc;
  for (int i = 0; i < 5; ++i) put32(s, 0);
  put32(s, 0x1000);
  for (int i = 0; i < 4; ++i) put32(s, 0);
  return s;
}

std::string argbHeader() {
  std::string s = "BGRA";
  s.append(4, '\x08');
  put32(s, kSide);
  put32(s, kSide);
  return s;
}

// --- measuring ----------------------------------------------------------------------

struct Case {
  std::string format;
  std::string name;
  std::string file;
};

struct Figures {
  double milliseconds = 0;
  long long peakBytes = 0;  // above the resident memory before the load
  long long decodedBytes = 0;
  int accepted = 0;
  int finished = 0;
};

long long statusField(const char* field) {
  long long kb = -1;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, field, length) == 0) kb = std::atoll(line + length + 1);
    }
    std::fclose(f);
  }
  return kb * 1024;
}

// A child that does not finish (killed by the alarm, or out of memory) gives
// figures with finished 0.
Figures measure(const std::string& path) {
  Figures received;
  runInChild(
      [&path] {
        alarm(300);
        kitUseHeadless();
        if (kitStart() != 0) _exit(2);
        // Clear the peak so that it counts from here.
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
          std::fputs("5", f);
          std::fclose(f);
        }
        const long long before = statusField("VmRSS:");
        Figures figures;
        const double start = nowMs();
        const int graphic = kitLoadGraphic(path.c_str());
        const int pixelImage = graphic == -1 ? -1 : kitLoadPixelImage(path.c_str());
        figures.milliseconds = nowMs() - start;
        figures.peakBytes = statusField("VmHWM:") - before;
        figures.accepted = graphic != -1 && pixelImage != -1;
        int width = 0, height = 0;
        if (figures.accepted) kitGraphicSize(graphic, &width, &height);
        figures.decodedBytes = 4LL * width * height;
        figures.finished = 1;
        return figures;
      },
      received);
  return received;
}

// How far a case is from its goal: 1 is the limit, above it missed.
double timeShare(const Figures& f) { return f.accepted ? 0 : f.milliseconds / 500.0; }
double memoryShare(const Figures& f) {
  const double limit = f.accepted ? 1.1 * static_cast<double>(f.decodedBytes) + 64 * kMb : 300 * kMb;
  return static_cast<double>(f.peakBytes) / limit;
}

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kavrin-bench-hostile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto at = [&](const std::string& name) { return (dir / name).string(); };
  std::vector<Case> cases;
  auto add = [&](const std::string& format, const std::string& name, const std::string& bytes) {
    writeBytes(at(name), bytes);
    cases.push_back({format, name, at(name)});
  };
  auto addSparse = [&](const std::string& format, const std::string& name, const std::string& head, long long size) {
    writeSparse(at(name), head, size);
    cases.push_back({format, name, at(name)});
  };

  // PNG
  add("png", "png_1x1_then_4GiB_of_zeros", pngFile(1, 1, deflateWithZeros(std::string("\0\1\2\3\4", 5), 4ULL << 30)));
  const unsigned long long rowBytes = 1 + 4ULL * kSide;
  const std::string flatPng = pngFile(kSide, kSide, deflateWithZeros("", rowBytes * kSide));
  add("png", "png_16384_whole", flatPng);
  add("png", "png_16384_cut_in_half", flatPng.substr(0, flatPng.size() / 2));
  add("png", "png_16384_header_100_rows", pngFile(kSide, kSide, deflateWithZeros("", rowBytes * 100)));

  // JPEG
  const std::string manyScans = manyScanJpeg();
  add("jpeg", "jpeg_704_scans", manyScans);
  add("jpeg", "jpeg_704_scans_less_1000_bytes", manyScans.substr(0, manyScans.size() - 1000));
  add("jpeg", "jpeg_progressive_patched_to_16384", patchedJpeg(true));
  add("jpeg", "jpeg_baseline_patched_to_16384", patchedJpeg(false));
  const std::string flatJpeg = flatBaselineJpeg();
  add("jpeg", "jpeg_16384_whole", flatJpeg);
  add("jpeg", "jpeg_16384_cut_in_half", flatJpeg.substr(0, flatJpeg.size() / 2));

  // BMP
  add("bmp", "bmp_rle_16384_end_code_only", bmpHeader(8, 1, 2) + std::string("\0\1", 2));
  add("bmp", "bmp_rle_16384_half_then_cut", bmpHeader(8, 1, 0) + rleRows(kSide / 2));
  add("bmp", "bmp_24_16384_header_64_bytes", bmpHeader(24, 0, 64) + std::string(64, '\0'));
  addSparse("bmp", "bmp_24_16384_cut_by_1", bmpHeader(24, 0, 3LL * kSide * kSide), 54 + 3LL * kSide * kSide - 1);

  // TGA
  const long long packets = 1LL * kSide * kSide / 128;
  const std::string tgaRle = tgaHeader(10, 32) + tgaRuns(packets);
  add("tga", "tga_rle_16384_32bit", tgaRle);
  add("tga", "tga_rle_16384_cut_in_half", tgaRle.substr(0, tgaRle.size() / 2));
  add("tga", "tga_16384_header_64_bytes", tgaHeader(2, 32) + std::string(64, '\xFF'));
  addSparse("tga", "tga_raw_16384_cut_by_1", tgaHeader(2, 32), 18 + 4LL * kSide * kSide - 1);

  // DDS
  const long long dxt1Bytes = 8LL * (kSide / 4) * (kSide / 4);
  add("dds", "dds_dxt1_16384_header_64_bytes", ddsHeader("DXT1") + std::string(64, '\0'));
  addSparse("dds", "dds_dxt1_16384_cut_by_1", ddsHeader("DXT1"), 128 + dxt1Bytes - 1);
  addSparse("dds", "dds_dxt1_16384_whole", ddsHeader("DXT1"), 128 + dxt1Bytes);

  // ARGB
  add("argb", "argb_16384_header_64_bytes", argbHeader() + std::string(64, '\0'));
  addSparse("argb", "argb_16384_cut_by_1", argbHeader(), 16 + 4LL * kSide * kSide - 1);
  addSparse("argb", "argb_16384_whole", argbHeader(), 16 + 4LL * kSide * kSide);

  struct Worst {
    double refusedMs = 0;
    double acceptedMs = 0;
    double peakMb = 0;
    double goalShare = 0;  // the largest share of a goal used, time or memory
  };
  std::map<std::string, Worst> worst;
  std::vector<std::string> order;
  for (const Case& c : cases) {
    const Figures f = measure(c.file);
    std::filesystem::remove(c.file);
    const std::string name = "hostile." + c.name;
    if (!f.finished) {
      std::printf("%s did_not_finish -\n", name.c_str());
      continue;
    }
    printFigure((name + (f.accepted ? ".accepted_ms" : ".refused_ms")).c_str(), f.milliseconds, "ms");
    printFigure((name + ".peak").c_str(), static_cast<double>(f.peakBytes) / kMb, "MB");
    if (f.accepted) printFigure((name + ".decoded").c_str(), static_cast<double>(f.decodedBytes) / kMb, "MB");
    if (!worst.count(c.format)) order.push_back(c.format);
    Worst& w = worst[c.format];
    double& slowest = f.accepted ? w.acceptedMs : w.refusedMs;
    slowest = std::max(slowest, f.milliseconds);
    w.peakMb = std::max(w.peakMb, static_cast<double>(f.peakBytes) / kMb);
    w.goalShare = std::max({w.goalShare, timeShare(f), memoryShare(f)});
    std::fflush(stdout);
  }
  for (const std::string& format : order) {
    const Worst& w = worst[format];
    printFigure(("hostile." + format + ".worst_refused_ms").c_str(), w.refusedMs, "ms");
    printFigure(("hostile." + format + ".worst_accepted_ms").c_str(), w.acceptedMs, "ms");
    printFigure(("hostile." + format + ".worst_peak").c_str(), w.peakMb, "MB");
    printFigure(("hostile." + format + ".worst_share_of_goal").c_str(), w.goalShare, "x");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
