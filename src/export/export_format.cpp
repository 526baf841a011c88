#include "export/export_format.h"

namespace {

const ExportFormat kFormats[] = {
    {".gif", writeGif, nullptr, gifDelayNote},
    {".webp", writeWebp, nullptr, nullptr},
    {".png", writePngStrip, nullptr, nullptr},
    {".apng", writeApng, nullptr, nullptr},
};
const ExportFormat kFrameFolder = {"/", nullptr, writePngFrame, nullptr};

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

bool isAtlasOutput(const std::string& out) { return endsWith(out, ".json"); }

bool isGodotOutput(const std::string& out) { return endsWith(out, ".tres"); }

Status framesFit(const ExportFrames& frames, int largestSide, const char* format) {
  if (frames.width <= largestSide && frames.height <= largestSide) return Status::success();
  return Status::failure("frames of " + std::to_string(frames.width) + "x" + std::to_string(frames.height) +
                         " are larger than " + format + " allows (" + std::to_string(largestSide) + " a side)");
}
