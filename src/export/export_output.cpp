#include "export/export_output.h"

#include <cstdio>
#include <vector>

#include "kit/files.h"

namespace {

Status cannotWrite(const Status& why) { return Status::failure("cannot write " + why.reason()); }

// The format's own reasons say what is wrong with the content; this names the file.
Status cannotWrite(const std::string& path, const Status& why) {
  return Status::failure("cannot write " + path + ": " + why.reason());
}

Status writeFileOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out) {
  FileSave save;
  const Status begun = beginSave(out.c_str(), save);
  if (!begun.ok()) return cannotWrite(begun);
  const Status written = format.writeFile(frames, save.file);
  if (!written.ok()) {
    abandonSave(save);
    return cannotWrite(out, written);
  }
  const Status saved = finishSave(save);
  return saved.ok() ? saved : cannotWrite(saved);
}

std::string frameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%03d.png", number);
  return name;
}

// Only the names frameName gives: "frame_", three digits, ".png"; a name of
// another shape is a file the program never wrote.
bool isFrameName(const std::string& name, int& number) {
  constexpr char kPrefix[] = "frame_";
  constexpr char kSuffix[] = ".png";
  constexpr size_t kDigits = 3;
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  if (name.size() != kPrefixLength + kDigits + sizeof kSuffix - 1 || name.compare(0, kPrefixLength, kPrefix) != 0 ||
      name.compare(kPrefixLength + kDigits, std::string::npos, kSuffix) != 0) {
    return false;
  }
  number = 0;
  for (size_t i = kPrefixLength; i < kPrefixLength + kDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + (name[i] - '0');
  }
  return true;
}

// Writes every frame into folder; a failure names the frame as out holds it.
Status writeFrames(const ExportFormat& format, const ExportFrames& frames, const std::string& folder,
                   const std::string& out) {
  for (int i = 0; i < frames.frameCount; ++i) {
    const std::string name = frameName(i + 1);
    const std::string shown = out + name;
    std::FILE* file = nullptr;
    const Status opened = openForWriting((folder + "/" + name).c_str(), file);
    if (!opened.ok()) return cannotWrite(opened);
    const Status written = format.writeFrame(frames, i, file);
    const Status closed = closeWrittenFile(file, shown.c_str());
    if (!written.ok()) return cannotWrite(shown, written);
    if (!closed.ok()) return cannotWrite(closed);
  }
  return Status::success();
}

// Moves the frames into an existing folder; frame files of an earlier, longer
// export are removed, so the folder holds exactly this animation's frames.
Status moveFramesInto(const std::string& temp, const std::string& folder, int frameCount) {
  for (int i = 1; i <= frameCount; ++i) {
    const std::string name = "/" + frameName(i);
    const Status moved = renameFile((temp + name).c_str(), (folder + name).c_str());
    if (!moved.ok()) return cannotWrite(moved);
  }
  std::vector<std::string> names;
  if (listFolder(folder.c_str(), names).ok()) {
    for (const std::string& name : names) {
      int number = 0;
      // A stale frame that cannot be removed only stays behind.
      if (isFrameName(name, number) && number > frameCount) {
        static_cast<void>(removeFile((folder + "/" + name).c_str()));
      }
    }
  }
  return Status::success();
}

Status writeFolderOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out) {
  std::string path = out;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const FileKind existing = fileStamp(path.c_str()).kind;
  const bool exists = existing != FileKind::Missing;
  if (exists && existing != FileKind::Folder) return Status::failure(out + ": is not a folder");
  std::string temp;
  const Status made = makeTempFolder(path.c_str(), temp);
  if (!made.ok()) return cannotWrite(made);
  Status result = writeFrames(format, frames, temp, out);
  if (result.ok()) {
    if (!exists) {
      const Status moved = renameFile(temp.c_str(), path.c_str());
      if (!moved.ok()) result = cannotWrite(moved);
    } else {
      result = moveFramesInto(temp, path, frames.frameCount);
    }
  }
  removeFolderAndFiles(temp.c_str());
  return result;
}

// Writes frames through format to a temporary name beside out and puts it in
// out's place once complete, so out is never left half written; on failure
// nothing new is left at out, and the reason names what could not be written.
Status writeExportOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out) {
  return format.writeFrame ? writeFolderOutput(format, frames, out) : writeFileOutput(format, frames, out);
}

}  // namespace

Status writeTextOutput(const std::string& out, const std::string& text) {
  FileSave save;
  Status result = beginSave(out.c_str(), save);
  if (!result.ok()) return cannotWrite(result);
  if (std::fwrite(text.data(), 1, text.size(), save.file) != text.size()) {
    abandonSave(save);
    return Status::failure("cannot write " + out);
  }
  result = finishSave(save);
  return result.ok() ? result : cannotWrite(result);
}

Status writeAnimationOutput(const ExportFormat& format, const ExportLook& look, const Animation& animation,
                            const SheetPixels& sheet, const std::string& out) {
  ExportFrames frames;
  Status result = buildExportFrames(animation, sheet, look, frames);
  if (result.ok()) result = writeExportOutput(format, frames, out);
  if (result.ok() && format.note) {
    if (const char* note = format.note(frames)) std::fprintf(stderr, "kavrin: note: %s\n", note);
  }
  freeExportFrames(frames);
  return result;
}
