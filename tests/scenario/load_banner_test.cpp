// The allocation failure banner while a saved setup is applied: frames are not
// shown during a load, so a banner raised on the way ends the load and shows.
// The failure is real: the running program's address space is capped just
// before "はい", so cutting the sheet into 999 × 999 cells cannot get memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

// `kavrin --replay -` fed through a pipe, so the test can act on the process
// between two parts of its script.
struct LiveReplay {
  pid_t pid = -1;
  std::FILE* script = nullptr;  // the program's standard input
  std::FILE* dumps = nullptr;   // its standard output
  std::string errPath;

  LiveReplay(const std::filesystem::path& workDir, const std::string& errFile) : errPath(errFile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      if (chdir(workDir.c_str()) != 0 || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
      // A failed allocation must come back as null in the sanitizer build too.
      std::string asan = "allocator_may_return_null=1";
      if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      execl(KAVRIN_BINARY, KAVRIN_BINARY, "--replay", "-", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    script = fdopen(in[1], "w");
    dumps = fdopen(out[0], "r");
  }
  ~LiveReplay() {
    if (script) std::fclose(script);
    if (dumps) std::fclose(dumps);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Sends script lines that end in one `state` and returns that dump.
  nlohmann::json run(const std::string& lines) {
    std::fputs((lines + "state\n").c_str(), script);
    std::fflush(script);
    std::string line;
    for (int c = std::fgetc(dumps); c != EOF && c != '\n'; c = std::fgetc(dumps)) line += static_cast<char>(c);
    return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
  }

  // Closes the script and waits for the program; its exit code.
  int finish() {
    std::fclose(script);
    script = nullptr;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

long virtualSizeBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::atol(line.c_str() + 7) * 1024;
  }
  return -1;
}

int whitePixels(const Pixels& p, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += p.rgb(x, y) == 0xFFFFFF;
  return n;
}

TEST(LoadBanner, BannerRaisedWhileASetupIsAppliedEndsTheLoadAndShows) {
  TempDir dir;
  // A 999 × 999 sheet and a saved setup splitting it into 999 × 999 cells:
  // their records alone take 135 MB.
  writePng(dir.file("dots.png"), solidPixels(999, 999, 0xFF3060A0));
  std::string flags = "1";
  for (int i = 1; i < 999 * 999; ++i) flags += " 0";
  std::string sequence = "1";
  for (int i = 1; i < 110; ++i) sequence += " 0";
  writeFile(dir.file("Kavrin~animation_mode~.txt"),
            "<-><->\n1\n<-><->\ndots.png\n999\n999\n999\n999\n" + sequence + "\n" + flags + "\nmany\n");

  LiveReplay replay(dir.path, dir.file("stderr.txt"));
  ASSERT_GT(replay.pid, 0);
  // Drop, "保存されているセル情報をロードする", the first row: its confirmation page.
  const nlohmann::json confirmation = replay.run("drop dots.png\nframe 2\n" + click(320, 417) + "frame\n" +
                                                 click(320, 81) + "frame\n");
  ASSERT_EQ(confirmation["screen"], 7);
  ASSERT_EQ(confirmation["subState"], 3);

  const long size = virtualSizeBytes(replay.pid);
  ASSERT_GT(size, 0);
  // Room for reading the entry (its flags, 4 MB) but not for the cells.
  const rlimit cap = {static_cast<rlim_t>(size + (48l << 20)), static_cast<rlim_t>(size + (48l << 20))};
  ASSERT_EQ(prlimit(replay.pid, RLIMIT_AS, &cap, nullptr), 0);

  // "はい", then the frame that cuts the sheet and the one after it.
  const nlohmann::json raised = replay.run(click(260, 437) + "frame 2\nshot banner.png\n");
  EXPECT_EQ(raised["errorState"], 2);
  EXPECT_EQ(raised["setupLoadState"], 0);
  EXPECT_EQ(raised["screen"], 2);
  const Pixels banner = readPngFile(dir.file("banner.png"));
  EXPECT_GT(whitePixels(banner, 100, 200, 400, 232), 900) << "the banner's three lines";
  EXPECT_EQ(whitePixels(banner, 0, 0, 640, 180), 0) << "nothing but the banner";

  // Enter dismisses it; SplitScreen shows with the loaded split for another try.
  const nlohmann::json dismissed = replay.run("tap enter\nframe\nshot after.png\n");
  EXPECT_EQ(dismissed["errorState"], 0);
  EXPECT_EQ(dismissed["screen"], 2);
  EXPECT_EQ(dismissed["cols"], 999);
  EXPECT_EQ(dismissed["rows"], 999);
  EXPECT_LT(whitePixels(readPngFile(dir.file("after.png")), 100, 200, 400, 232), 900) << "the banner gone";

  EXPECT_EQ(replay.finish(), 0);
  const std::string errors = readFile(dir.file("stderr.txt"));
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
    EXPECT_EQ(errors.find(report), std::string::npos) << errors;
  }
}

}  // namespace
