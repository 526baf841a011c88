// Programs saving into one folder at once, driven through `kavrin --replay` in
// the build whose saves a test can hold inside their lock (kavrin_seamed,
// support/file_seams.cpp): a save made while another runs waits for it and
// keeps its entry, a save that cannot have the lock in time fails and leaves
// the list as it was, and rounds of saves at random moments keep exactly the
// entries reported as saved.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/replay_steps.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Settings = std::vector<std::pair<std::string, std::string>>;

const char* const kList = "Kavrin~animation_mode~.txt";
const char* const kSubList = "Kavrin~animation_mode~sub.txt";
const char* const kLock = "Kavrin~animation_mode~.txt.lock";
const char* const kTemp = "Kavrin~animation_mode~.txt.tmp";

long setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atol(value) : fallback;
}

// How long a test waits for a program to get somewhere (a sanitizer build on a
// loaded machine is slow).
constexpr seconds kRunLimit{200};

// The walk sheet, split 2 × 1 and played cell 2 then cell 1, saved with this
// comment; afterSave follows the frame of the save.
std::string saveScript(const std::string& comment, const std::string& afterSave = "frame\nstate\n") {
  return toPlayback("walk.png", 64, 32, 2, 1, {2, 1}) + click(160, 405) + "frame\ntext " + comment +
         "\nframe\ntap enter\n" + afterSave;
}

std::string entryLines(const std::string& name, const std::vector<int>& order, const std::string& comment) {
  return "<-><->\n" + name + "\n64\n32\n2\n1\n" + sequenceLine(order) + "\n1 1\n" + comment + "\n";
}

std::string savedEntry(const std::string& comment) { return entryLines("walk.png", {2, 1}, comment); }

std::string listOf(const std::vector<std::string>& entries) {
  std::string list = "<-><->\n" + std::to_string(entries.size()) + "\n";
  for (const std::string& entry : entries) list += entry;
  return list;
}

std::vector<std::string> oldEntries() {
  std::vector<std::string> entries;
  for (int i = 1; i <= 6; ++i) {
    entries.push_back(entryLines("old" + std::to_string(i) + ".png", {1 + i % 2, 2 - i % 2}, "old " + std::to_string(i)));
  }
  return entries;
}

bool hasTemporaryList(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(kTemp, 0) == 0) return true;
  }
  return false;
}

int countLines(const std::string& path, const std::string& line) {
  if (!fs::exists(path)) return 0;
  std::istringstream lines(readFile(path));
  int count = 0;
  for (std::string read; std::getline(lines, read);) count += read == line;
  return count;
}

bool holdsLine(const std::string& path, const std::string& line) { return countLines(path, line) > 0; }

// One kavrin_seamed running a save script in a folder, in the C locale.
struct SaveRun {
  TempDir capture;  // its script, standard output and error, and its events
  pid_t pid = -1;
  std::string events = capture.file("events");

  SaveRun(const fs::path& folder, const std::string& comment, const Settings& settings,
          const std::string& afterSave = "frame\nstate\n") {
    const std::string script = capture.file("save.replay");
    writeFile(script, saveScript(comment, afterSave));
    Launch launch;
    launch.argv = {builtFile(KAVRIN_SEAMED_BINARY_FROM_TESTS).string(), "--replay", script};
    launch.workDir = folder;
    launch.env = settings;
    launch.env.emplace_back("KAVRIN_SEAM_EVENTS", events);
    const int out = open(capture.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(capture.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0 && err >= 0) pid = startProgram(launch, -1, out, err);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }
  ~SaveRun() { stop(); }
  SaveRun(const SaveRun&) = delete;
  SaveRun& operator=(const SaveRun&) = delete;

  // Waits until the program has recorded the event (times times) or has
  // ended, at most kRunLimit; whether it recorded it so often.
  bool reaches(const std::string& event, int times = 1) {
    const auto giveUp = std::chrono::steady_clock::now() + kRunLimit;
    while (countLines(events, event) < times && running() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    return countLines(events, event) >= times;
  }

  // Ends the program at once, wherever it is.
  void killNow() {
    if (!running()) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  // Waits for the program's end (stopping it after kRunLimit); its state dumps.
  ReplayResult finish() {
    const auto giveUp = std::chrono::steady_clock::now() + kRunLimit;
    while (running() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(exitCode, 0) << (running() ? "kavrin did not end in time" : readFile(capture.file("stderr")));
    stop();
    ReplayResult result;
    result.stderrText = readFile(capture.file("stderr"));
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
      EXPECT_EQ(result.stderrText.find(report), std::string::npos) << "sanitizer report from kavrin:\n" << result.stderrText;
    }
    std::istringstream lines(readFile(capture.file("stdout")));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) result.states.push_back(nlohmann::json::parse(line));
    }
    return result;
  }

 private:
  int exitCode = -1;

  bool running() {
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid = -1;
    return false;
  }

  // SIGTERM, a short wait, then SIGKILL.
  void stop() {
    if (!running()) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && running(); ++i) std::this_thread::sleep_for(milliseconds(10));
    killNow();
  }
};

int writeResultOf(const ReplayResult& run) {
  if (run.states.size() != 1) {
    ADD_FAILURE() << "no state dump after the save\n" << run.stderrText;
    return -1;
  }
  EXPECT_EQ(run.states[0]["screen"], 4);
  return run.states[0]["writeResult"].get<int>();
}

struct Folder {
  TempDir dir;
  Folder() { writePng(dir.file("walk.png"), solidPixels(64, 32, 0xFF2080C0)); }
  std::optional<std::string> file(const char* name) const {
    if (!fs::exists(dir.file(name))) return std::nullopt;
    return readFile(dir.file(name));
  }
};

// The first save is held inside its lock, just before its new list goes to the
// disk, until the second has found the lock held: the second then waits, reads
// the list the first left and puts its entry before the first's.
TEST(ConcurrentSaves, ASaveWhileAnotherRunsWaitsAndKeepsBothEntries) {
  Folder folder;
  const std::vector<std::string> old = oldEntries();
  writeFile(folder.dir.file(kList), listOf(old));
  TempDir control;
  const std::string gate = control.file("go on");

  SaveRun first(folder.dir.path, "first", {{"KAVRIN_SEAM_SYNC_GATE", gate}});
  ASSERT_TRUE(first.reaches("sync")) << "the first save never reached its sync step";
  SaveRun second(folder.dir.path, "second", {});
  const bool secondWaited = second.reaches("lock wait");
  writeFile(gate, "");
  const ReplayResult firstRun = first.finish();
  const ReplayResult secondRun = second.finish();

  EXPECT_EQ(writeResultOf(firstRun), 1) << firstRun.stderrText;
  EXPECT_EQ(writeResultOf(secondRun), 1) << secondRun.stderrText;
  std::vector<std::string> expected = {savedEntry("second"), savedEntry("first")};
  expected.insert(expected.end(), old.begin(), old.end());
  EXPECT_EQ(folder.file(kList), listOf(expected)) << "an entry reported as saved is missing, or one too many";
  EXPECT_EQ(folder.file(kSubList), listOf(expected)) << "the sub file is left with the last save's list";
  EXPECT_FALSE(hasTemporaryList(folder.dir.path));
  EXPECT_TRUE(secondWaited) << "the second save never met the first one's lock: the saves did not overlap";
}

// The lock file held by the test, as another program's save would hold it.
struct HeldLock {
  int holder = -1;
  explicit HeldLock(const Folder& folder) {
    holder = open(folder.dir.file(kLock).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(holder, 0);
    EXPECT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { letGo(); }
  void letGo() {
    if (holder >= 0) close(holder);
    holder = -1;
  }
};

// The lock held by the test: the save gives up after its bound (made short
// here), reports the failure and writes nothing.
TEST(ConcurrentSaves, ASaveThatCannotHaveTheLockFailsAndWritesNothing) {
  for (const bool listExists : {true, false}) {
    SCOPED_TRACE(listExists ? "a list of six entries" : "no list yet");
    Folder folder;
    if (listExists) writeFile(folder.dir.file(kList), listOf(oldEntries()));
    const std::optional<std::string> before = folder.file(kList);
    HeldLock held(folder);

    SaveRun save(folder.dir.path, "refused", {{"KAVRIN_SEAM_LOCK_WAIT_MS", "200"}});
    const ReplayResult run = save.finish();
    held.letGo();

    EXPECT_TRUE(holdsLine(save.events, "lock wait")) << "the save never met the lock";
    EXPECT_EQ(writeResultOf(run), 2) << run.stderrText;
    EXPECT_TRUE(folder.file(kList) == before) << "the list changed";
    EXPECT_FALSE(folder.file(kSubList)) << "the sub file was written";
    EXPECT_FALSE(hasTemporaryList(folder.dir.path));
  }
}

// While a save waits for the lock, the program answers its window between
// looks at it; once the lock is let go, the save goes on and keeps its entry.
TEST(ConcurrentSaves, ASaveWaitingForTheLockKeepsAnsweringTheWindow) {
  Folder folder;
  const std::vector<std::string> old = oldEntries();
  writeFile(folder.dir.file(kList), listOf(old));
  HeldLock held(folder);

  SaveRun save(folder.dir.path, "waited", {});
  const bool answered = save.reaches("answer", 5);
  held.letGo();
  const ReplayResult run = save.finish();

  EXPECT_TRUE(holdsLine(save.events, "lock wait")) << "the save never met the lock";
  EXPECT_TRUE(answered) << "the window was not answered while the save waited";
  EXPECT_EQ(writeResultOf(run), 1) << run.stderrText;
  std::vector<std::string> expected = {savedEntry("waited")};
  expected.insert(expected.end(), old.begin(), old.end());
  EXPECT_EQ(folder.file(kList), listOf(expected));
}

// Escape pressed while a save waits for the lock gives the save up: it is
// reported failed in that frame, nothing is written, and the program ends at
// the next frame (whose state is never dumped).
TEST(ConcurrentSaves, EscapeWhileASaveWaitsGivesItUpAndEndsTheProgram) {
  Folder folder;
  writeFile(folder.dir.file(kList), listOf(oldEntries()));
  const std::optional<std::string> before = folder.file(kList);
  HeldLock held(folder);

  SaveRun save(folder.dir.path, "abandoned", {{"KAVRIN_SEAM_ESCAPE_AT_ANSWER", "3"}}, "state\nframe\nstate\n");
  const ReplayResult run = save.finish();
  held.letGo();

  EXPECT_TRUE(holdsLine(save.events, "lock wait")) << "the save never met the lock";
  EXPECT_EQ(countLines(save.events, "answer"), 3) << "the wait did not end at the Escape";
  EXPECT_EQ(writeResultOf(run), 2) << "the program went on after the Escape\n" << run.stderrText;
  EXPECT_TRUE(folder.file(kList) == before) << "the list changed";
  EXPECT_FALSE(folder.file(kSubList)) << "the sub file was written";
  EXPECT_FALSE(hasTemporaryList(folder.dir.path));
}

// Rounds of programs saving into one folder at random moments, each save held
// inside its lock for a random while, and in each round one more save killed
// inside its lock, leaving its temporary list behind: after every round the
// list loads, its entries are exactly the saves that reported success (the
// newest 20, this round's before the earlier ones), and no temporary list is
// left. KAVRIN_STRESS_PROCESSES, KAVRIN_STRESS_ROUNDS and KAVRIN_STRESS_SEED
// set the run; scripts/save-stress.sh runs a long one.
TEST(ConcurrentSaves, SavesAtRandomMomentsKeepExactlyTheReportedEntries) {
  const long processes = setting("KAVRIN_STRESS_PROCESSES", 3);
  const long rounds = setting("KAVRIN_STRESS_ROUNDS", 2);
  const long seed = setting("KAVRIN_STRESS_SEED", 1);
  std::mt19937 random(static_cast<unsigned>(seed));
  Folder folder;
  std::vector<std::string> listed;  // the list's comments, newest first
  int done = 0, failed = 0, waited = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
    {
      SaveRun killed(folder.dir.path, "killed", {{"KAVRIN_SEAM_SYNC_DELAY_MS", "600000"}});
      ASSERT_TRUE(killed.reaches("sync")) << "the save to be killed never reached its sync step";
      killed.killNow();
    }
    ASSERT_TRUE(hasTemporaryList(folder.dir.path)) << "the killed save left no temporary list";

    std::vector<std::unique_ptr<SaveRun>> runs;
    std::vector<std::string> comments;
    for (long p = 0; p < processes; ++p) {
      std::this_thread::sleep_for(milliseconds(random() % 150));
      comments.push_back("r" + std::to_string(round) + "p" + std::to_string(p));
      const std::string held = std::to_string(random() % 50);
      runs.push_back(std::make_unique<SaveRun>(folder.dir.path, comments.back(),
                                               Settings{{"KAVRIN_SEAM_SYNC_DELAY_MS", held}}));
    }
    std::set<std::string> reportedDone;
    for (size_t i = 0; i < runs.size(); ++i) {
      const ReplayResult run = runs[i]->finish();
      const int result = writeResultOf(run);
      if (result == 1) reportedDone.insert(comments[i]);
      failed += result != 1;
      waited += holdsLine(runs[i]->events, "lock wait");
    }
    done += static_cast<int>(reportedDone.size());

    const ReplayResult shown = runReplay("drop walk.png\nframe 2\n" + click(320, 417) + "frame\nstate\n", folder.dir.path);
    ASSERT_EQ(shown.states.size(), 1u) << shown.stderrText;
    ASSERT_EQ(shown.states[0]["screen"], 7) << "the list does not load";
    std::vector<std::string> now;
    for (const nlohmann::json& set : shown.states[0]["savedSets"]) now.push_back(set["comment"].get<std::string>());
    const size_t fresh = std::min<size_t>(reportedDone.size(), 20);
    ASSERT_EQ(now.size(), std::min<size_t>(reportedDone.size() + listed.size(), 20));
    for (size_t i = 0; i < fresh; ++i) EXPECT_EQ(reportedDone.count(now[i]), 1u) << now[i] << " was not reported as saved";
    EXPECT_EQ(std::set<std::string>(now.begin(), now.begin() + static_cast<long>(fresh)).size(), fresh)
        << "an entry is in the list twice";
    EXPECT_EQ(std::vector<std::string>(now.begin() + static_cast<long>(fresh), now.end()),
              std::vector<std::string>(listed.begin(), listed.begin() + static_cast<long>(now.size() - fresh)))
        << "the earlier entries are not kept as they were";
    EXPECT_FALSE(hasTemporaryList(folder.dir.path));
    listed = now;
  }
  std::printf("save-stress.saves %ld\nsave-stress.done %d\nsave-stress.failed %d\nsave-stress.waited_for_lock %d\n"
              "save-stress.killed_inside_lock %ld\n",
              processes * rounds, done, failed, waited, rounds);
  EXPECT_EQ(failed, 0) << "saves fail only when the lock is not had within 10 s";
}

}  // namespace
