#include "export/export_format.h"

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
