// Dropped names that are no regular file: a named pipe, a directory and a
// device, each called like an image. They are refused as unreadable images
// at once; none may leave the program waiting for data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

// Should the program block on the pipe, this opens the writing end after a
// while, so the blocked read ends and the test fails instead of hanging.
struct PipeWatch {
  explicit PipeWatch(const std::string& fifo) : path(fifo), thread([this] { watch(); }) {}
  ~PipeWatch() {
    done = true;
    thread.join();
  }
  void watch() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Opening the writing end without waiting succeeds only while a reader has it open.
    while (!done) {
      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        blocked = true;
        close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string path;
  std::atomic<bool> done{false};
  std::atomic<bool> blocked{false};
  std::thread thread;
};

TEST(IntakeSpecialFiles, PipesDirectoriesAndDevicesNamedLikeImagesAreRefused) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path / "folder.png");
  std::filesystem::create_symlink("/dev/zero", dir.path / "zero.bmp");
  writePng(dir.file("good.png"), solidPixels(20, 10, 0xFF336699));
  PipeWatch watch(dir.file("pipe.png"));
  // Each refusal leaves the drop screen ready for the next file, which is then taken.
  std::string script = "move 600 470\n";
  for (const char* name : {"pipe.png", "folder.png", "zero.bmp"}) {
    script += std::string("drop ") + name + "\nframe\nstate\n";
  }
  script += "drop good.png\nframe\nstate\n";
  const ReplayResult r = runReplay(script, dir.path);
  watch.done = true;
  EXPECT_FALSE(watch.blocked) << "the program waited on the named pipe";
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.states.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // subState 2: the unreadable-image lines.
    EXPECT_EQ(r.states[i]["screen"], 0);
    EXPECT_EQ(r.states[i]["subState"], 2);
    EXPECT_TRUE(r.states[i]["sheet"].is_null());
  }
  EXPECT_EQ(r.states[3]["screen"], 1);
  EXPECT_EQ(r.states[3]["sheet"]["name"], "good.png");
}

}  // namespace
