// The kit's files door: what it refuses to open, what its stamp sees, and that a
// save is whole or not at all whichever step fails, with faults put in through
// its hooks, and that a lock is held by one program at a time.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kit/files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Files, OnlyRegularFilesAreOpenedAndNothingIsWaitedOn) {
  TempDir dir;
  writeFile(dir.file("plain.png"), "bytes");
  fs::create_directory(dir.file("folder.png"));
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)  // a web page has no pipes
  ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
  // Held open for reading and writing, the pipe never blocks an opening: a
  // door that opened it would return instead of hanging the test.
  const int pipeHolder = open(dir.file("pipe.png").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipeHolder, 0);
#endif
  struct Case {
    std::string path;
    const char* reason;  // after "PATH: "; null when the file opens
  };
  const Case cases[] = {
      {dir.file("plain.png"), nullptr},
      {dir.file("missing.png"), "No such file or directory"},
      {dir.file("folder.png"), "Is a directory"},
#ifdef _WIN32
      {"NUL", "not a regular file"},  // a device
#else
#ifndef __EMSCRIPTEN__
      {dir.file("pipe.png"), "not a regular file"},
#endif
      {"/dev/null", "not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    std::FILE* file = nullptr;
    const Status opened = openRegularFile(c.path.c_str(), file);
    if (!c.reason) {
      ASSERT_TRUE(opened.ok()) << opened.reason();
      std::fclose(file);
    } else {
      EXPECT_EQ(opened.reason(), c.path + ": " + c.reason);
    }
    EXPECT_EQ(checkRegularFile(c.path.c_str()).reason(), opened.reason());
  }
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  close(pipeHolder);
#endif
  std::string bytes;
  ASSERT_TRUE(readWholeFile(dir.file("plain.png").c_str(), bytes).ok());
  EXPECT_EQ(bytes, "bytes");
}

TEST(Files, TheStampSeesEveryChangeOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("sheet.png");
  EXPECT_EQ(fileStamp(path.c_str()).kind, FileKind::Missing);
  writeFile(path, "first");
  const FileStamp first = fileStamp(path.c_str());
  EXPECT_EQ(first.kind, FileKind::Regular);
  EXPECT_EQ(first.size, 5);
  EXPECT_EQ(fileStamp(path.c_str()), first) << "two looks at an unchanged file";
  // Another file of the same size and time put in its place.
  writeFile(dir.file("other.png"), "other");
  fs::last_write_time(dir.file("other.png"), fs::last_write_time(path));
  fs::rename(dir.file("other.png"), path);
  EXPECT_NE(fileStamp(path.c_str()), first);
#ifndef _WIN32
  fs::create_symlink("loop", dir.file("loop"));
  EXPECT_EQ(fileStamp(dir.file("loop").c_str()).kind, FileKind::Unreachable);
#endif
  EXPECT_EQ(fileStamp(dir.path.string().c_str()).kind, FileKind::Folder);
}

// --- saves through failing steps ---------------------------------------------------

int syncCalls = 0;
int renameCalls = 0;

Status failingSync(std::FILE*, const char* path) {
  ++syncCalls;
  return Status::failure(std::string(path) + ": Input/output error");
}

Status failingRename(const char*, const char* to) {
  ++renameCalls;
  return Status::failure(std::string(to) + ": Input/output error");
}

#ifndef _WIN32
int writeCalls = 0;

// A stream whose every write fails as on a full disk.
ssize_t refuseWrite(void*, const char*, size_t) {
  ++writeCalls;
  errno = ENOSPC;
  return -1;
}

Status openFailingStream(const char*, std::FILE*& file) {
  file = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, refuseWrite, nullptr, nullptr});
  return file ? Status::success() : Status::failure("no stream");
}
#endif

struct HooksRestored {
  ~HooksRestored() { setFileHooks(systemFileHooks()); }
};

TEST(Files, ASaveIsWholeOrNotAtAll) {
  struct Case {
    const char* failing;  // the step made to fail; null: none
    int* calls;
    void (*install)(FileHooks& hooks);
  };
  const Case cases[] = {
      {nullptr, nullptr, [](FileHooks&) {}},
#ifndef _WIN32  // a stream of the test's own needs glibc's fopencookie
      {"write", &writeCalls, [](FileHooks& hooks) { hooks.openForWriting = openFailingStream; }},
#endif
      {"sync", &syncCalls, [](FileHooks& hooks) { hooks.syncToDisk = failingSync; }},
      {"rename", &renameCalls, [](FileHooks& hooks) { hooks.rename = failingRename; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing ? c.failing : "no fault");
    TempDir dir;
    const std::string path = dir.file("list.txt");
    writeFile(path, "old");
    HooksRestored restored;
    FileHooks hooks = systemFileHooks();
    c.install(hooks);
    setFileHooks(hooks);
    if (c.calls) *c.calls = 0;

    FileSave save;
    ASSERT_TRUE(beginSave(path.c_str(), save).ok());
    std::fputs("new", save.file);
    const Status saved = finishSave(save);
    if (c.calls) {
      ASSERT_GT(*c.calls, 0) << "the fault was not put in";
    }
    EXPECT_EQ(saved.ok(), c.failing == nullptr) << saved.reason();
    EXPECT_EQ(readFile(path), c.failing ? "old" : "new");
    if (c.failing) {
      EXPECT_EQ(saved.reason().rfind(path + ": ", 0), 0u) << saved.reason();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << "the temporary file is left over";
  }
}

// The steps of a save as the hooks saw them, and the save's outcome.
std::vector<std::string> steps;

Status recordedOpening(const char* path, std::FILE*& file) {
  steps.push_back("temporary file");
  return systemFileHooks().openForWriting(path, file);
}

Status recordedSync(std::FILE* file, const char* path) {
  steps.push_back("file sync");
  return systemFileHooks().syncToDisk(file, path);
}

Status recordedRename(const char* from, const char* to) {
  steps.push_back("rename");
  return systemFileHooks().rename(from, to);
}

Status recordedFolderSync(const char* path) {
  steps.push_back("folder sync");
  return systemFileHooks().syncFolder(path);
}

Status failingFolderSync(const char*) {
  steps.push_back("folder sync");
  return Status::failure("the folder: Input/output error");
}

// A save is reported done only once the folder's entry for its new file is on
// the disk, after the rename; a folder that cannot be synced fails the save,
// with the new file already in place (the old one is gone: there is nothing to
// go back to), so that the user hears the save may not survive a power cut.
TEST(Files, ASaveIsDoneOnlyOnceItsFolderIsOnTheDisk) {
  for (const bool folderSyncFails : {false, true}) {
    SCOPED_TRACE(folderSyncFails ? "the folder sync fails" : "no fault");
    TempDir dir;
    const std::string path = dir.file("list.txt");
    writeFile(path, "old");
    HooksRestored restored;
    FileHooks hooks = systemFileHooks();
    hooks.openForWriting = recordedOpening;
    hooks.syncToDisk = recordedSync;
    hooks.rename = recordedRename;
    hooks.syncFolder = folderSyncFails ? failingFolderSync : recordedFolderSync;
    setFileHooks(hooks);
    steps.clear();

    FileSave save;
    ASSERT_TRUE(beginSave(path.c_str(), save).ok());
    std::fputs("new", save.file);
    const Status saved = finishSave(save);
    steps.push_back(saved.ok() ? "success" : "failure: " + saved.reason());
    const std::vector<std::string> expected = {"temporary file", "file sync", "rename", "folder sync",
                                               folderSyncFails ? "failure: the folder: Input/output error" : "success"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << "the temporary file is left over";
  }
#ifndef _WIN32
  // The system's step syncs the folder that holds the file, and names it when it cannot.
  TempDir dir;
  EXPECT_TRUE(systemFileHooks().syncFolder(dir.file("list.txt").c_str()).ok());
  const std::string missing = dir.file("missing");
  EXPECT_EQ(systemFileHooks().syncFolder((missing + "/list.txt").c_str()).reason(),
            missing + ": No such file or directory");
#endif
}

// Programs saving the same files take the lock in turn: a second taker waits
// for the holder to let go, or fails once its bound has passed, holding nothing.
// (A web page runs one program and no threads: its file system has no locks.)
#ifndef __EMSCRIPTEN__
TEST(Files, ALockIsHeldByOneAtATime) {
  TempDir dir;
  const std::string path = dir.file("list.lock");
  FileLock first;
  ASSERT_TRUE(lockFileExclusive(path.c_str(), 0, first).ok());
  FileLock second;
  const Status refused = lockFileExclusive(path.c_str(), 50, second);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.reason().rfind(path + ": ", 0), 0u) << refused.reason();
  EXPECT_EQ(second.handle, FileLock::kNone);

  // Let go of while the second waits.
  std::thread holder([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unlockFile(first);
  });
  const Status waited = lockFileExclusive(path.c_str(), 60000, second);
  holder.join();
  EXPECT_TRUE(waited.ok()) << waited.reason();
  EXPECT_EQ(first.handle, FileLock::kNone);
  unlockFile(second);
  EXPECT_TRUE(fs::is_regular_file(path)) << "the lock file stays";

  FileLock none;
  const std::string unreachable = dir.file("missing/list.lock");
  EXPECT_EQ(lockFileExclusive(unreachable.c_str(), 0, none).reason(), unreachable + ": No such file or directory");
}
#endif

// The way an atlas names its sheet: from the atlas's folder.
TEST(Files, PathFromAFilesFolder) {
  struct Case {
    const char* file;
    const char* target;
    const char* way;
  };
  const Case cases[] = {
      {"/work/walk.json", "/work/walk.png", "walk.png"},
      {"/work/walk.json", "/work/sheets/walk.png", "sheets/walk.png"},
      {"/work/out/walk.json", "/work/sheets/walk.png", "../sheets/walk.png"},
      {"/work/a/b/walk.json", "/work/walk.png", "../../walk.png"},
      {"/walk.json", "/walk.png", "walk.png"},
      {"/work/./out/../walk.json", "/work/sheets//walk.png", "sheets/walk.png"},
      {"/work/out/walk.json", "/work/out/../walk.png", "../walk.png"},
      {"/ホーム/my out/歩く.json", "/ホーム/シート 1/歩く.png", "../シート 1/歩く.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathFromFolderOf(c.file, c.target), c.way) << c.file << " " << c.target;
}

TEST(Files, FileNameStem) {
  EXPECT_EQ(fileNameStem("sheets/walk.png"), "walk");
  EXPECT_EQ(fileNameStem("/ホーム/歩く.sheet.png"), "歩く.sheet");
  EXPECT_EQ(fileNameStem("walk"), "walk");
}

// Where a file written beside another goes: the Godot export's PNG.
TEST(Files, PathBesideAFile) {
  EXPECT_EQ(pathBeside("out/walk.tres", "walk.png"), "out/walk.png");
  EXPECT_EQ(pathBeside("walk.tres", "walk.png"), "walk.png");
  EXPECT_EQ(pathBeside("/ホーム/my out/歩く.tres", "歩く-transparent.png"), "/ホーム/my out/歩く-transparent.png");
}

}  // namespace
