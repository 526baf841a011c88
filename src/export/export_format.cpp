/*
 * Maps the end of an output name to the functions that write it. Callers tell the kinds of writer
 * apart by which function pointer is set, so an entry's null fields matter as much as its filled
 * ones.
 */
#include "export/export_format.h"

#include "export/atlas_export.h"
#include "export/godot_export.h"

namespace {

// Fields are filled by position, in the order ExportFormat declares them.
const ExportFormat kFormats[] = {
    {".gif", ExportKind::Painted, writeGif, nullptr, gifDelayNote, nullptr, nullptr},
    {".webp", ExportKind::Painted, writeWebp, nullptr, nullptr, nullptr, nullptr},
    {".png", ExportKind::Painted, writePngStrip, nullptr, nullptr, nullptr, nullptr},
    {".apng", ExportKind::Painted, writeApng, nullptr, nullptr, nullptr, nullptr},
    {".json", ExportKind::Atlas, nullptr, nullptr, nullptr, writeAtlas, atlasSetupName},
    {".tres", ExportKind::GodotSpriteFrames, nullptr, nullptr, nullptr, writeGodotSpriteFrames, godotSetupName},
};
const ExportFormat kFrameFolder = {"/", ExportKind::Painted, nullptr, writePngFrame, nullptr, nullptr, nullptr};

bool endsWith(const std::string& text, const std::string& end) {
  // The name must be longer than the ending, so ".gif" alone has no format. The comparison is
  // case-sensitive and includes the dot, so "a.apng" does not match ".png".
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The result points into tables that live as long as the program; the caller never frees it.
const ExportFormat* exportFormatFor(const std::string& out) {
  if (endsWith(out, "/")) return &kFrameFolder;
  for (const ExportFormat& format : kFormats) {
    if (endsWith(out, format.name)) return &format;
  }
  return nullptr;
}

Status framesFit(const ExportFrames& frames, int largestSide, const char* format) {
  if (frames.width <= largestSide && frames.height <= largestSide) return Status::success();
  return Status::failure("frames of " + std::to_string(frames.width) + "x" + std::to_string(frames.height) +
                         " are larger than " + format + " allows (" + std::to_string(largestSide) + " a side)");
}
