// Saves that meet a failing disk, driven through `kavrin --replay`: the nth
// write, fsync or rename of a save failing (for every n, through the preloaded
// fault shim), a read-only folder (as a user the folder's mode applies to) and
// a full one. Whatever fails, the save reports failure (writeResult 2) and the
// list is the old one, byte for byte; only the sync of the folder comes after
// the new list took its place, and its failure is reported with the new list
// left there.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"
#include "support/unprivileged_run.h"

namespace {

namespace fs = std::filesystem;

const char* const kList = "Kavrin~animation_mode~.txt";
// The start of the name of a temporary list, which a save makes new each time.
const char* const kTemp = "Kavrin~animation_mode~.txt.tmp";

const char* const kScript = "save.replay";

bool hasTemporaryList(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(kTemp, 0) == 0) return true;
  }
  return false;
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

// The sheet and the save script in a working folder, where whoever runs the
// program there may read them.
void prepareFolder(const fs::path& folder) {
  writePng((folder / "walk.png").string(), solidPixels(64, 32, 0xFF2080C0));
  writeFile((folder / kScript).string(), kSaveScript);
}

struct Folder {
  TempDir dir;
  Folder() { prepareFolder(dir.path); }
};

std::optional<std::string> listIn(const fs::path& folder) {
  if (!fs::exists(folder / kList)) return std::nullopt;
  return readFile((folder / kList).string());
}

// Runs the save script (by default the folder's own) in the folder with these
// environment settings.
ReplayResult runSave(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& env,
                     const fs::path& script = kScript) {
  Launch launch = kavrinLaunch({"--replay", script.string()}, folder);
  launch.env = env;
  return replayResult(runKavrin(launch));
}

// The save failed and left everything as it was.
void expectFailedSave(const ReplayResult& run, const fs::path& folder, const std::optional<std::string>& before) {
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  ASSERT_EQ(run.states.size(), 1u) << run.stderrText;
  EXPECT_EQ(run.states[0]["screen"], 4);
  EXPECT_EQ(run.states[0]["writeResult"], 2);
  EXPECT_TRUE(listIn(folder) == before) << "the list changed";
  EXPECT_FALSE(hasTemporaryList(folder));
}

TEST(SaveFaults, EveryWriteFsyncAndRenameCanFail) {
  PreloadedLibrary shim(KAVRIN_SAVE_FAULT_LIBRARY);
  for (const bool listExists : {false, true}) {
    SCOPED_TRACE(listExists ? "a list of one entry" : "no list yet");
    const std::optional<std::string> before = listExists ? std::optional<std::string>(oldList()) : std::nullopt;

    // A save that meets no fault, to count the calls.
    Folder counted;
    if (before) writeFile(counted.dir.file(kList), *before);
    auto env = shim.environment();
    env.emplace_back("KAVRIN_FAULT_COUNTS", counted.dir.file("counts"));
    const ReplayResult clean = runSave(counted.dir.path, env);
    ASSERT_EQ(shim.whyNoEffect(false), "");
    ASSERT_EQ(clean.states.size(), 1u) << clean.stderrText;
    ASSERT_EQ(clean.states[0]["writeResult"], 1);
    int writes = 0, fsyncs = 0, renames = 0, folderFsyncs = 0;
    ASSERT_EQ(std::sscanf(readFile(counted.dir.file("counts")).c_str(), "%d %d %d %d", &writes, &fsyncs, &renames,
                          &folderFsyncs),
              4);
    EXPECT_GE(writes, 5);
    EXPECT_EQ(fsyncs, 1);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(folderFsyncs, 1) << "the list's folder was not synced";
    const std::optional<std::string> saved = listIn(counted.dir.path);

    const std::pair<const char*, int> kinds[] = {{"write", writes}, {"fsync", fsyncs}, {"rename", renames}};
    for (const auto& [kind, total] : kinds) {
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(n));
        Folder folder;
        if (before) writeFile(folder.dir.file(kList), *before);
        auto faultEnv = shim.environment();
        faultEnv.emplace_back("KAVRIN_FAULT", kind);
        faultEnv.emplace_back("KAVRIN_FAULT_AT", std::to_string(n));
        const ReplayResult run = runSave(folder.dir.path, faultEnv);
        EXPECT_EQ(shim.whyNoEffect(true), "");
        expectFailedSave(run, folder.dir.path, before);
      }
    }

    SCOPED_TRACE("folder-fsync 1");
    Folder folder;
    if (before) writeFile(folder.dir.file(kList), *before);
    auto faultEnv = shim.environment();
    faultEnv.emplace_back("KAVRIN_FAULT", "folder-fsync");
    faultEnv.emplace_back("KAVRIN_FAULT_AT", "1");
    const ReplayResult run = runSave(folder.dir.path, faultEnv);
    EXPECT_EQ(shim.whyNoEffect(true), "");
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.states.size(), 1u) << run.stderrText;
    EXPECT_EQ(run.states[0]["writeResult"], 2) << "a save that may not survive a power cut was reported done";
    EXPECT_TRUE(listIn(folder.dir.path) == saved) << "the new list is not the one a save without faults writes";
    EXPECT_FALSE(hasTemporaryList(folder.dir.path));
  }
}

TEST(SaveFaults, ReadOnlyFolder) {
  UnprivilegedRun user;
  prepareFolder(user.work);
  writeFile((user.work / kList).string(), oldList());
  fs::permissions(user.work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const ReplayResult run = replayResult(runKavrin(user.launch({"--replay", kScript})));
  fs::permissions(user.work, fs::perms::owner_all);
  if (run.exitCode == kChildSetupFailed) {
    GTEST_SKIP() << "cannot run as the user nobody, and root ignores the read-only folder: " << run.stderrText;
  }
  expectFailedSave(run, user.work, oldList());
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
  const std::string script = folder.dir.file(kScript);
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
    const ReplayResult run = runSave(disk, {}, script);
    ASSERT_EQ(run.states.size(), 1u) << run.stderrText;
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
