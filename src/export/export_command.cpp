/*
 * Runs one export from start to end: the arguments are read into a request, the sheet and its
 * animations are loaded, and the request's format writes them. Each step reports through a Status,
 * and the first failure becomes the one line on standard error and exit code 1.
 */
#include "export/export_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "export/export_format.h"
#include "export/export_output.h"
#include "export/export_request.h"
#include "export/export_source.h"
#include "export/sheet_animations.h"

namespace {

int failure(const std::string& message) {
  std::fprintf(stderr, "kavrin: %s\n", message.c_str());
  return 1;
}

// A painted format writes the one animation there is; one that names cells,
// every animation gathered.
Status writeRequest(const ExportRequest& request, const SheetPixels& sheet,
                    const std::vector<NamedAnimation>& animations) {
  const ExportFormat& format = *request.format;
  if (format.writeNamedCells) return format.writeNamedCells(request, sheet, animations);
  // front() needs at least one gathered animation.
  return writeAnimationOutput(format, request.look, animations.front().animation, sheet, request.out);
}

}  // namespace

int runExport(const ExportArguments& arguments) {
  ExportRequest request;
  if (const Status read = readExportRequest(arguments, request); !read.ok()) return failure(read.reason());
  ExportSheet sheet;
  std::vector<NamedAnimation> animations;
  std::string note;
  Status result = loadSheetAnimations(request, sheet, animations, note);
  if (result.ok()) result = writeRequest(request, sheet.pixels(), animations);
  // Released only after writing, which reads the sheet's pixels, and before the result is looked
  // at, so that a failed load or write releases it too.
  releaseExportSheet(sheet);
  if (!result.ok()) return failure(result.reason());
  if (!note.empty()) std::fprintf(stderr, "kavrin: note: %s\n", note.c_str());
  return 0;
}
