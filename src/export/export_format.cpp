#include "export/export_format.h"

#include <cerrno>
#include <cstring>

namespace {

const ExportFormat kFormats[] = {
    {".gif", 0, writeGif},
    {".webp", 0, writeWebp},
    {".png", 0, writePngStrip},
};
const ExportFormat kFrameFolder = {"/", 1, writePngFrames};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const ExportFormat* exportFormatFor(const std::string& out) {
  if (endsWith(out, "/")) return &kFrameFolder;
  for (const ExportFormat& format : kFormats) {
    if (endsWith(out, format.name)) return &format;
  }
  return nullptr;
}

bool framesFit(const ExportFrames& frames, int largestSide, const char* format, std::string& message) {
  if (frames.width <= largestSide && frames.height <= largestSide) return true;
  message = "frames of " + std::to_string(frames.width) + "x" + std::to_string(frames.height) + " are larger than " +
            format + " allows (" + std::to_string(largestSide) + " a side)";
  return false;
}

int finishFile(std::FILE* file, int result, std::string& message) {
  bool failed = std::fflush(file) != 0 || std::ferror(file);
  if (std::fclose(file) != 0) failed = true;
  if (failed && result == 0) {
    message = std::strerror(errno);
    return 1;
  }
  return result;
}
