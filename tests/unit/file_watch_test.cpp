// The kit's file watch (Linux): which changes to a watched name say that its
// file is complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kit/file_watch.h"
#include "support/test_support.h"

namespace {

// Whether this system has a file watch at all; without one following only looks.
bool watchAvailable() {
  // The file itself is never made: a watch needs only the folder to exist, so a refusal here
  // speaks for the system and not for the path.
  TempDir dir;
  const bool watched = watchFile(dir.file("sheet.png").c_str()).ok();
  // The watch is shared by the whole process, so it is ended here before a test starts its own.
  stopWatchingFile();
  return watched;
}

TEST(FileWatch, TheNameIsCompleteAfterItsWriterOrAMoveOntoIt) {
  if (!watchAvailable()) GTEST_SKIP() << "no file watch on this system";
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> change;
    bool completed;
  };
  const Case cases[] = {
      {"nothing happened", [](const TempDir&) {}, false},
      {"written and closed", [](const TempDir& d) { writeFile(d.file("sheet.png"), "new"); }, true},
      {"another file moved onto it",
       [](const TempDir& d) {
         // Closing sheet.tmp is news about another name; it is the rename that completes
         // sheet.png.
         writeFile(d.file("sheet.tmp"), "new");
         std::filesystem::rename(d.file("sheet.tmp"), d.file("sheet.png"));
       },
       true},
      {"its mode set", [](const TempDir& d) {
         // A change of mode counts as completion even though no byte is written.
         std::filesystem::permissions(d.file("sheet.png"), std::filesystem::perms::owner_read);
       },
       true},
      {"made again and still open",
       [](const TempDir& d) {
         std::filesystem::remove(d.file("sheet.png"));
         // The stream closes when the lambda returns, so the check inside sees an open file and
         // the one in the loop sees it closed.
         std::ofstream open(d.file("sheet.png"));
         // Without the flush the bytes could still sit in the stream's buffer, and the check would
         // not cover a half-written file.
         open << "half" << std::flush;
         EXPECT_FALSE(watchedFileCompleted()) << "while it is open";
       },
       true},
      {"written, then removed",
       [](const TempDir& d) {
         writeFile(d.file("sheet.png"), "new");
         // Both changes are waiting when the loop asks, and the later one wins: a name with no
         // file behind it is not complete.
         std::filesystem::remove(d.file("sheet.png"));
       },
       false},
      {"written, then moved away",
       [](const TempDir& d) {
         writeFile(d.file("sheet.png"), "new");
         std::filesystem::rename(d.file("sheet.png"), d.file("moved.png"));
       },
       false},
      {"another name written", [](const TempDir& d) { writeFile(d.file("other.png"), "new"); }, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Written before the watch starts, or this write would itself be news and "nothing happened"
    // would fail.
    writeFile(dir.file("sheet.png"), "old");
    ASSERT_TRUE(watchFile(dir.file("sheet.png").c_str()).ok()) << c.name;
    c.change(dir);
    EXPECT_EQ(watchedFileCompleted(), c.completed) << c.name;
    // Asking uses the news up, so a second call with no change in between says false.
    EXPECT_FALSE(watchedFileCompleted()) << c.name << ": the news is told once";
    stopWatchingFile();
  }
}

TEST(FileWatch, TheWatchMovesWithTheFile) {
  if (!watchAvailable()) GTEST_SKIP() << "no file watch on this system";
  TempDir first, second;
  writeFile(first.file("a.png"), "a");
  writeFile(second.file("b.png"), "b");
  ASSERT_TRUE(watchFile(first.file("a.png").c_str()).ok());
  // This news is left unasked on purpose: moving the watch to the second file must drop it.
  writeFile(first.file("a.png"), "a2");
  ASSERT_TRUE(watchFile(second.file("b.png").c_str()).ok());
  EXPECT_FALSE(watchedFileCompleted()) << "the file watched before";
  // Written after the move, so this checks that the first folder is no longer listened to, not
  // just that old news was dropped.
  writeFile(first.file("a.png"), "a3");
  EXPECT_FALSE(watchedFileCompleted());
  writeFile(second.file("b.png"), "b2");
  EXPECT_TRUE(watchedFileCompleted());
  stopWatchingFile();
  writeFile(second.file("b.png"), "b3");
  EXPECT_FALSE(watchedFileCompleted()) << "no longer watched";
}

TEST(FileWatch, AFolderThatCannotBeWatchedIsRefusedWithItsReason) {
  TempDir dir;
  // The folder "gone" is never made, and the reason has to name it.
  const Status watched = watchFile(dir.file("gone/sheet.png").c_str());
  ASSERT_FALSE(watched.ok());
  EXPECT_NE(watched.reason().find("gone"), std::string::npos) << watched.reason();
  EXPECT_FALSE(watchedFileCompleted());
  stopWatchingFile();
}

}  // namespace
