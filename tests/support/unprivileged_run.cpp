#include "support/unprivileged_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

// The shared libraries the binary loads from inside the build (none while the
// program links its own code statically); the loader's view, from ldd.
std::vector<fs::path> buildLibraries(const std::string& binary) {
  Launch ldd;
  ldd.argv = {"ldd", binary};
  const std::string build = fs::path(binary).parent_path().string() + "/";
  std::vector<fs::path> libraries;
  std::istringstream lines(runToEnd(ldd, std::chrono::seconds(30)).out);
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find("=> ");
    if (arrow == std::string::npos) continue;
    const std::string path = line.substr(arrow + 3, line.rfind(" (") - arrow - 3);
    if (path.rfind(build, 0) == 0) libraries.emplace_back(path);
  }
  return libraries;
}

// The sanitizer's options with their suppressions file, if any, copied into
// folder: a value may be quoted, else it ends at a blank, a comma or a colon.
std::string withSuppressionsIn(const std::string& options, const fs::path& folder) {
  const std::string key = "suppressions=";
  const size_t at = options.find(key);
  if (at == std::string::npos) return options;
  const size_t start = at + key.size();
  const bool quoted = start < options.size() && (options[start] == '"' || options[start] == '\'');
  size_t end = std::string::npos;
  std::string file;
  if (quoted) {
    const size_t close = options.find(options[start], start + 1);
    file = options.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    if (close != std::string::npos) end = close + 1;
  } else {
    end = options.find_first_of(" ,:\t\n", start);
    file = options.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  const fs::path copy = folder / "lsan.supp";
  fs::copy_file(file, copy);
  fs::permissions(copy, kOpenToAll);
  return options.substr(0, start) + "'" + copy.string() + "'" +
         (end == std::string::npos ? "" : options.substr(end));
}

}  // namespace

// /tmp rather than TMPDIR, which may be as private as the checkout.
UnprivilegedRun::UnprivilegedRun() : stage(geteuid() == 0 ? fs::path("/tmp") : fs::temp_directory_path()) {
  asNobody = geteuid() == 0;
  work = stage.path / "work";
  fs::create_directory(work);
  binary = kavrinBinary();
  if (!asNobody) return;
  fs::permissions(stage.path, kOpenToAll);
  fs::permissions(work, kOpenToAll);
  // The program, and beside it the screens' program it starts where there is one.
  std::vector<fs::path> libraries;
  for (const fs::path& program : {fs::path(binary), fs::path(binary).parent_path() / "kavrin-screens"}) {
    if (!fs::exists(program)) continue;
    fs::copy_file(program, stage.path / program.filename());
    fs::permissions(stage.path / program.filename(), kOpenToAll);
    for (const fs::path& library : buildLibraries(program.string())) {
      if (std::find(libraries.begin(), libraries.end(), library) == libraries.end()) libraries.push_back(library);
    }
  }
  const fs::path copy = stage.path / fs::path(binary).filename();
  if (!libraries.empty()) {
    const fs::path folder = stage.path / "lib";
    fs::create_directory(folder);
    fs::permissions(folder, kOpenToAll);
    for (const fs::path& library : libraries) {
      fs::copy_file(library, folder / library.filename());
      fs::permissions(folder / library.filename(), kOpenToAll);
    }
    env.emplace_back("LD_LIBRARY_PATH", folder.string());
  }
  if (const char* options = std::getenv("LSAN_OPTIONS")) env.emplace_back("LSAN_OPTIONS", withSuppressionsIn(options, stage.path));
  binary = copy.string();
}

Launch UnprivilegedRun::launch(const std::vector<std::string>& args) const {
  Launch launch;
  launch.argv.push_back(binary);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.workDir = work;
  launch.env = env;
  launch.asNobody = asNobody;
  return launch;
}
