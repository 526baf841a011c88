// A followed file that is written to while it is being read: the program runs
// in this process, and the files door's opening step rewrites the file right
// after the reload's read has opened it, as an editor saving again would; on a
// clock of whole seconds, the door's stamp stays as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "kit/files.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "sheet/follow.h"
#include "sheet/intake.h"
#include "shell/main_loop.h"
#include "support/test_support.h"

namespace {

constexpr std::uint32_t kOld = 0xFFC80000;
constexpr std::uint32_t kBetween = 0xFF00C800;
constexpr std::uint32_t kNew = 0xFF0000C8;

// The rewrite the opening step makes once, on the worker thread.
struct Rewrite {
  std::string path;
  std::string bytes;
  std::atomic<bool> armed{false};
  std::atomic<int> done{0};
};
Rewrite rewrite;

Status openAndRewrite(const char* path, std::FILE*& file) {
  Status opened = systemFileHooks().openRegular(path, file);
  if (opened.ok() && rewrite.path == path && rewrite.armed.exchange(false)) {
    writeFile(rewrite.path, rewrite.bytes);
    ++rewrite.done;
  }
  return opened;
}

// Whether every pixel of the sheet is this colour.
bool sheetIs(std::uint32_t argb) {
  KitPixelView view;
  if (kitGraphicView(app.sheet->handle, &view, nullptr) != 0) return false;
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x)
      if (view.pixels[static_cast<size_t>(y) * view.stride + x] != argb) return false;
  return true;
}

// sheet.png in the old colour, 80 x 40, and the contents a writer puts in its
// place, between.png and new.png, of these widths.
struct Sheets {
  TempDir dir;
  std::string sheet = dir.file("sheet.png");
  Sheets(int betweenWidth, int newWidth) {
    writePng(sheet, solidPixels(80, 40, kOld));
    writePng(dir.file("between.png"), solidPixels(betweenWidth, 40, kBetween));
    writePng(dir.file("new.png"), solidPixels(newWidth, 40, kNew));
  }
};

// The sheet dropped and followed, frames waiting for reads, on ConfirmScreen,
// which takes an image of any size.
void followDroppedSheet(const std::string& sheet) {
  FollowOptions options;
  options.framesWaitForReads = true;
  startFollowing(options);
  headlessQueueDrop({sheet});
  for (int i = 0; i < 3; ++i) loopPass();
  ASSERT_EQ(app.screen, ConfirmScreen);
  ASSERT_EQ(app.follow.path, sheet);
}

TEST(FollowRead, AFileWrittenToWhileItIsReadIsNotShownAndIsReadAgain) {
  const Sheets files(90, 100);

  HeadlessProgram program;
  ASSERT_NO_FATAL_FAILURE(followDroppedSheet(files.sheet));

  FileHooks hooks = systemFileHooks();
  hooks.openRegular = openAndRewrite;
  setFileHooks(hooks);
  rewrite.path = files.sheet;
  rewrite.bytes = readFile(files.dir.file("new.png"));
  rewrite.armed = true;
  writeFile(files.sheet, readFile(files.dir.file("between.png")));
  loopPass();
  const int rewrites = rewrite.done;
  const int reloadsAfterTheRewrite = app.follow.reloads;
  const bool oldShown = sheetIs(kOld);
  loopPass();
  setFileHooks(systemFileHooks());
  ASSERT_EQ(rewrites, 1) << "the file was not rewritten while it was read";
  EXPECT_EQ(reloadsAfterTheRewrite, 0) << "what was read while the file changed was taken";
  EXPECT_TRUE(oldShown);
  EXPECT_EQ(app.follow.reloads, 1) << "the rewritten file is read again at the next frame";
  EXPECT_EQ(app.sheet->sizeX, 100);
  EXPECT_TRUE(sheetIs(kNew));
  listenForSheetFiles(nullptr);
}

// The stamp a file system of whole seconds (FAT, exFAT, a network mount) gives
// a file rewritten at the same size within the second: the same, while frozen.
FileStamp frozenStamp;
std::atomic<bool> stampFrozen{false};

FileStamp coarseStamp(const char* path) { return stampFrozen ? frozenStamp : systemFileHooks().stamp(path); }

// The read gets the file's bytes as they were when it opened it; the rewrite
// then lands in place, and its writer closes the file.
Status openAndRewriteInPlace(const char* path, std::FILE*& file) {
  if (rewrite.path != path || !rewrite.armed.exchange(false)) return systemFileHooks().openRegular(path, file);
  const std::string before = readFile(path);
  writeFile(rewrite.path, rewrite.bytes);
  ++rewrite.done;
  file = std::tmpfile();
  if (!file) return Status::failure(std::string(path) + ": no temporary file");
  std::fwrite(before.data(), 1, before.size(), file);
  std::rewind(file);
  return Status::success();
}

TEST(FollowRead, AWriterHeardDoneDuringTheReadHasTheFileReadAgainWhateverTheStamp) {
  const Sheets files(80, 80);

  HeadlessProgram program;
  ASSERT_NO_FATAL_FAILURE(followDroppedSheet(files.sheet));

  writeFile(files.sheet, readFile(files.dir.file("between.png")));
  frozenStamp = systemFileHooks().stamp(files.sheet.c_str());
  stampFrozen = true;
  FileHooks hooks = systemFileHooks();
  hooks.stamp = coarseStamp;
  hooks.openRegular = openAndRewriteInPlace;
  setFileHooks(hooks);
  rewrite.path = files.sheet;
  rewrite.bytes = readFile(files.dir.file("new.png"));
  rewrite.done = 0;
  rewrite.armed = true;
  loopPass();
  loopPass();
  setFileHooks(systemFileHooks());
  stampFrozen = false;
  ASSERT_EQ(rewrite.done, 1) << "the file was not rewritten while it was read";
  EXPECT_TRUE(sheetIs(kNew)) << (sheetIs(kBetween) ? "the content read before the rewrite stays" : "");
  EXPECT_EQ(app.follow.reloads, 1) << "what was read before the rewrite was taken";
  listenForSheetFiles(nullptr);
}

}  // namespace
