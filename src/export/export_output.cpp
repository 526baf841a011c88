#include "export/export_output.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// New files get the permissions any other program's would: all that the umask allows.
mode_t allowedMode(mode_t wanted) {
  const mode_t mask = umask(0);
  umask(mask);
  return wanted & ~mask;
}

// The folder holding a path and the path's last part ("." when it has no folder).
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string errorText() { return std::strerror(errno); }

int writeFileOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out,
                    std::string& message) {
  std::string folder, name;
  splitPath(out, folder, name);
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int descriptor = mkstemp(temp.data());
  if (descriptor < 0) {
    message = "cannot be written (" + errorText() + ")";
    return 1;
  }
  fchmod(descriptor, allowedMode(0666));
  close(descriptor);
  if (format.write(frames, temp.c_str(), message) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    message = "cannot be written (" + errorText() + ")";
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}

bool isFrameName(const char* name, int& number) {
  int length = 0;
  return std::sscanf(name, "frame_%3d.png%n", &number, &length) == 1 && length == 13 &&
         static_cast<int>(std::strlen(name)) == length;
}

void removeFolder(const std::string& folder) {
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        std::remove((folder + "/" + entry->d_name).c_str());
      }
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

// Moves the frames into an existing folder; frame files of an earlier, longer
// export are removed, so the folder holds exactly this animation's frames.
int moveFramesInto(const std::string& temp, const std::string& folder, int frameCount, std::string& message) {
  for (int i = 1; i <= frameCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", i);
    if (std::rename((temp + name).c_str(), (folder + name).c_str()) != 0) {
      message = std::string(name + 1) + " cannot be written (" + errorText() + ")";
      return 1;
    }
  }
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      int number = 0;
      if (isFrameName(entry->d_name, number) && number > frameCount)
        std::remove((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  return 0;
}

int writeFolderOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out,
                      std::string& message) {
  std::string path = out;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISDIR(existing.st_mode)) {
    message = "is not a folder";
    return 1;
  }
  std::string parent, name;
  splitPath(path, parent, name);
  std::string temp = parent + "/." + name + ".XXXXXX";
  if (!mkdtemp(temp.data())) {
    message = "cannot be written (" + errorText() + ")";
    return 1;
  }
  chmod(temp.c_str(), allowedMode(0777));
  int result = format.write(frames, temp.c_str(), message);
  if (result == 0) {
    if (!exists) {
      if (std::rename(temp.c_str(), path.c_str()) != 0) {
        message = "cannot be written (" + errorText() + ")";
        result = 1;
      }
    } else {
      result = moveFramesInto(temp, path, frames.frameCount, message);
    }
  }
  removeFolder(temp);
  return result;
}

}  // namespace

int writeExportOutput(const ExportFormat& format, const ExportFrames& frames, const std::string& out,
                      std::string& message) {
  return format.folder ? writeFolderOutput(format, frames, out, message)
                       : writeFileOutput(format, frames, out, message);
}
