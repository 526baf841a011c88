// Saves that meet a failing disk, driven through `kavrin --replay`: the nth
// write, fsync or rename of a save failing (for every n, through the preloaded
// fault shim), a read-only folder and a full one. Whatever fails, the save
// reports failure (writeResult 2) and the list is the old one, byte for byte.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kList = "Kavrin~animation_mode~.txt";
// The start of the name of a temporary list, which a save makes new each time.
const char* const kTemp = "Kavrin~animation_mode~.txt.tmp";

bool hasTemporaryList(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(kTemp, 0) == 0) return true;
  }
  return false;
}

struct FaultRun {
  int exitCode = -1;
  std::vector<nlohmann::json> states;
  std::string errors;
};

// Runs the replay script in workDir with extra environment settings, as the
// user "nobody" when asked (root writes into any folder).
FaultRun runWith(const std::string& script, const fs::path& workDir, const std::vector<std::pair<std::string, std::string>>& env,
            bool asNobody = false) {
  TempDir capture;
  const std::string scriptPath = capture.file("script.replay");
  writeFile(scriptPath, script);
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  if (asNobody) fs::permissions(capture.path, fs::perms::all);
  const pid_t pid = fork();
  if (pid == 0) {
    pinLocale(kPinnedLocale);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    if (chdir(workDir.c_str()) != 0) _exit(126);
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
    execl(KAVRIN_BINARY, KAVRIN_BINARY, "--replay", scriptPath.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  FaultRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.errors = readFile(errPath);
  std::istringstream lines(readFile(outPath));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) run.states.push_back(nlohmann::json::parse(line));
  }
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
    EXPECT_EQ(run.errors.find(report), std::string::npos) << run.errors;
  }
  return run;
}

// The sheet, split 2 × 1 and played cell 2 then cell 1, saved with a comment.
const std::string kSaveScript = toPlayback("walk.png", 64, 32, 2, 1, {2, 1}) + click(160, 405) +
                                "frame\ntext x\nframe\ntap enter\nframe\nstate\n";

// An old list of one entry for the same sheet, its flags line long enough to
// span a few pages.
std::string oldList() {
  std::string sequence = "1";
  for (int i = 1; i < 110; ++i) sequence += " 0";
  std::string flags = "1";
  for (int i = 1; i < 100 * 100; ++i) flags += " 0";
  return "<-><->\n1\n<-><->\nold.png\n64\n32\n100\n100\n" + sequence + "\n" + flags + "\nold\n";
}

struct Folder {
  TempDir dir;
  Folder() { writePng(dir.file("walk.png"), solidPixels(64, 32, 0xFF2080C0)); }
  std::optional<std::string> list() const {
    if (!fs::exists(dir.file(kList))) return std::nullopt;
    return readFile(dir.file(kList));
  }
};

// The save failed and left everything as it was.
void expectFailedSave(const FaultRun& run, const Folder& folder, const std::optional<std::string>& before) {
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_EQ(run.states.size(), 1u);
  EXPECT_EQ(run.states[0]["screen"], 4);
  EXPECT_EQ(run.states[0]["writeResult"], 2);
  EXPECT_TRUE(folder.list() == before) << "the list changed";
  EXPECT_FALSE(hasTemporaryList(folder.dir.path));
}

std::vector<std::pair<std::string, std::string>> shimEnvironment() {
  std::string asan = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  return {{"LD_PRELOAD", KAVRIN_SAVE_FAULT_SHIM}, {"ASAN_OPTIONS", asan}};
}

TEST(SaveFaults, EveryWriteFsyncAndRenameCanFail) {
  for (const bool listExists : {false, true}) {
    SCOPED_TRACE(listExists ? "a list of one entry" : "no list yet");
    const std::optional<std::string> before = listExists ? std::optional<std::string>(oldList()) : std::nullopt;

    // A save that meets no fault, to count the calls.
    Folder counted;
    if (before) writeFile(counted.dir.file(kList), *before);
    auto env = shimEnvironment();
    env.emplace_back("KAVRIN_FAULT_COUNTS", counted.dir.file("counts"));
    const FaultRun clean = runWith(kSaveScript, counted.dir.path, env);
    ASSERT_EQ(clean.states.size(), 1u) << clean.errors;
    ASSERT_EQ(clean.states[0]["writeResult"], 1);
    int writes = 0, fsyncs = 0, renames = 0;
    ASSERT_EQ(std::sscanf(readFile(counted.dir.file("counts")).c_str(), "%d %d %d", &writes, &fsyncs, &renames), 3);
    EXPECT_GE(writes, 5);
    EXPECT_EQ(fsyncs, 1);
    EXPECT_EQ(renames, 1);

    const std::pair<const char*, int> kinds[] = {{"write", writes}, {"fsync", fsyncs}, {"rename", renames}};
    for (const auto& [kind, total] : kinds) {
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(n));
        Folder folder;
        if (before) writeFile(folder.dir.file(kList), *before);
        auto faultEnv = shimEnvironment();
        faultEnv.emplace_back("KAVRIN_FAULT", kind);
        faultEnv.emplace_back("KAVRIN_FAULT_AT", std::to_string(n));
        expectFailedSave(runWith(kSaveScript, folder.dir.path, faultEnv), folder, before);
      }
    }
  }
}

TEST(SaveFaults, ReadOnlyFolder) {
  Folder folder;
  writeFile(folder.dir.file(kList), oldList());
  fs::permissions(folder.dir.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root writes into a read-only folder; the program then runs as "nobody".
  const bool asNobody = geteuid() == 0;
  if (asNobody && access(KAVRIN_BINARY, X_OK) != 0) GTEST_SKIP() << "kavrin cannot be run as another user";
  const FaultRun run = runWith(kSaveScript, folder.dir.path, {}, asNobody);
  if (run.exitCode == 125) GTEST_SKIP() << "cannot run as the user nobody, and root ignores the read-only folder";
  expectFailedSave(run, folder, oldList());
  fs::permissions(folder.dir.path, fs::perms::owner_all);
}

// A small tmpfs, filled up but for a few pages: the save fails wherever the
// room runs out, or, with room enough, succeeds whole.
TEST(SaveFaults, FullDisk) {
  Folder folder;
  const fs::path disk = folder.dir.path / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted (" << std::strerror(errno) << "); runs as root only";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk.string()};

  const std::string before = oldList();
  const long page = sysconf(_SC_PAGESIZE);
  bool failed = false, succeeded = false;
  for (long freePages = 0; freePages <= 16 && !succeeded; ++freePages) {
    SCOPED_TRACE(std::to_string(freePages) + " pages free");
    for (const fs::directory_entry& entry : fs::directory_iterator(disk)) fs::remove_all(entry.path());
    fs::copy_file(folder.dir.file("walk.png"), disk / "walk.png");
    writeFile((disk / kList).string(), before);
    // Fill the disk, then give back the pages asked for.
    {
      std::FILE* filler = std::fopen((disk / "filler").c_str(), "w");
      ASSERT_NE(filler, nullptr);
      const std::string block(static_cast<size_t>(page), 'f');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
      ASSERT_EQ(truncate((disk / "filler").c_str(), static_cast<off_t>(fs::file_size(disk / "filler")) - freePages * page), 0);
    }
    const FaultRun run = runWith(kSaveScript, disk, {});
    ASSERT_EQ(run.states.size(), 1u) << run.errors;
    if (run.states[0]["writeResult"] == 2) {
      failed = true;
      EXPECT_EQ(readFile((disk / kList).string()), before);
      EXPECT_FALSE(hasTemporaryList(disk));
    } else {
      succeeded = true;
      EXPECT_EQ(run.states[0]["writeResult"], 1);
      const std::string after = readFile((disk / kList).string());
      EXPECT_EQ(after.substr(0, 9), "<-><->\n2\n");
      EXPECT_EQ(after.substr(after.size() - before.size() + 9), before.substr(9)) << "the old entry kept whole";
    }
  }
  EXPECT_TRUE(failed) << "a full disk never made the save fail";
  EXPECT_TRUE(succeeded) << "16 free pages were never enough";
}

}  // namespace
