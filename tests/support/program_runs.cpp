// Runs of the program as a separate process, for the tests on POSIX systems.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const LocaleVariables kPinnedLocale = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};

// Clears all four variables first, so one that is not in the list ends up unset instead of
// inherited; a leftover LC_ALL would override a LANG set here.
void pinLocale(const LocaleVariables& variables) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
  for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
}

// Resolves the path against the folder of the running test binary, so the result does not depend
// on the current directory. The link is read once and kept for later calls.
fs::path builtFile(const std::string& relative) {
  static const fs::path testsFolder = fs::read_symlink("/proc/self/exe").parent_path();
  return (testsFolder / relative).lexically_normal();
}

std::string kavrinBinary() { return builtFile(KAVRIN_BINARY_FROM_TESTS).string(); }

namespace {

// Says on the child's standard error why it cannot go on, and ends it.
[[noreturn]] void childFails(int exitCode, const std::string& what) {
  const std::string line = "test harness: " + what + ": " + std::strerror(errno) + "\n";
  static_cast<void>(!write(STDERR_FILENO, line.data(), line.size()));
  // _exit skips the exit handlers and stdio buffers the fork copied from the test process, which
  // would otherwise run and be flushed a second time.
  _exit(exitCode);
}

// The ids that stand when the system has no entry for the user nobody.
struct Account {
  uid_t uid = 65534;
  gid_t gid = 65534;
};

Account nobody() {
  Account account;
  if (const passwd* entry = getpwnam("nobody")) {
    account.uid = entry->pw_uid;
    account.gid = entry->pw_gid;
  }
  return account;
}

// Does a single read. At the end of the stream, or on an error other than an interruption, it
// closes fd and sets it to -1; the caller passes the descriptor inside its pollfd, so poll() then
// ignores that entry.
void readSome(int& fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    close(fd);
    fd = -1;
  }
}

// A program ended by a signal gives 128 plus the signal's number, as shells report it: SIGKILL (9)
// becomes 137.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

// Returns the child's pid, or -1 when the fork fails; the child itself never returns from here. A
// negative stream descriptor leaves that stream as the test process has it. Setup and start
// failures reach the caller as the child's exit code, with the reason on its standard error.
pid_t startProgram(const Launch& launch, int stdinFd, int stdoutFd, int stderrFd) {
  // Made before the fork: the child only switches and starts.
  std::vector<std::string> words = launch.argv;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const Account account = launch.asNobody ? nobody() : Account{};
  const pid_t pid = fork();
  if (pid != 0) return pid;

  const int streams[] = {stdinFd, stdoutFd, stderrFd};
  for (int target = 0; target < 3; ++target) {
    // The copies made by dup2 stay open across the exec, while descriptors opened with O_CLOEXEC
    // close there.
    if (streams[target] >= 0 && dup2(streams[target], target) < 0) childFails(kChildSetupFailed, "dup2");
  }
  // The order sets the precedence: env can override the locale, and unset removes a variable
  // whichever of the two set it.
  pinLocale(launch.locale);
  for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : launch.unset) unsetenv(name.c_str());
  // The user id changes last, because dropping it first would take away the right to change the
  // groups.
  if (launch.asNobody && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)) {
    childFails(kChildSetupFailed, "cannot become the user nobody");
  }
  // Entered after the switch of user, so with asNobody the folder must be open to that user.
  if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) {
    childFails(kChildSetupFailed, "cannot enter " + launch.workDir.string());
  }
  // execvp returns only when it fails, so the next line needs no condition.
  execvp(argv[0], argv.data());
  childFails(kChildExecFailed, std::string("cannot start ") + argv[0] + (launch.asNobody ? " as nobody" : ""));
}

// Polls every 10 ms until the process ends or the limit passes. The result -1 is ambiguous, so
// callers look at pid: it becomes -1 when the process was reaped or cannot be waited for, and
// stays positive when time ran out.
int waitForExit(pid_t& pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      pid = -1;
      return exitCodeOf(status);
    }
    if (done < 0 && errno != EINTR) {  // reaped already: nothing to wait for
      pid = -1;
      return -1;
    }
    // Tested after waitpid, so even a limit of zero notices a process that has already ended.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

// Asks with SIGTERM and allows 2 s, then sends SIGKILL and allows 5 s more. Does nothing for a pid
// that is not positive, and leaves pid at -1 in every case, so a repeated call is harmless.
void stopProcess(pid_t& pid) {
  if (pid <= 0) return;
  const pid_t stopping = pid;
  kill(pid, SIGTERM);
  if (waitForExit(pid, 2s) == -1 && pid > 0) {
    kill(pid, SIGKILL);
    waitForExit(pid, 5s);
  }
  if (pid > 0) std::fprintf(stderr, "process %d did not end after SIGKILL; left behind\n", static_cast<int>(stopping));
  pid = -1;
}

// Collects standard output and standard error together through poll(), because a program that
// fills one pipe would block forever if only the other were being read. When the pipes cannot be
// made, the run comes back as it was default-constructed.
ChildRun runToEnd(const Launch& launch, std::chrono::milliseconds limit) {
  ChildRun run;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  // Standard input is empty, so a program that reads it meets the end at once instead of waiting
  // on the terminal.
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t pid = startProgram(launch, nothing, out[1], err[1]);
  close(nothing);
  // Only the child may hold the write ends, or the loop below would never see the streams end.
  close(out[1]);
  close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    if (poll(streams, 2, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up without data must also reach readSome(),
      // whose empty read closes the stream.
      if (streams[i].fd >= 0 && streams[i].revents != 0) readSome(streams[i].fd, *texts[i]);
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  // Both streams closed: the program is ending, unless it handed them on.
  if (!run.timedOut) run.exitCode = waitForExit(pid, 10s);
  // Still running, either because the limit cut the loop short or because the process outlived its
  // closed streams by 10 s; both count as a timeout.
  if (pid > 0) {
    run.timedOut = true;
    stopProcess(pid);
  }
  return run;
}

Launch kavrinLaunch(const std::vector<std::string>& args, const fs::path& workDir) {
  Launch launch;
  launch.argv.push_back(kavrinBinary());
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.workDir = workDir;
  return launch;
}

// Failures are added to the current test without ending it, and the run is returned either way, so
// the caller can still check the output.
ChildRun runKavrin(const Launch& launch) {
  const ChildRun run = runToEnd(launch, kKavrinRunLimit);
  std::string command;
  for (const std::string& word : launch.argv) command += (command.empty() ? "" : " ") + word;
  if (run.timedOut) {
    ADD_FAILURE() << command << " did not end within " << kKavrinRunLimit.count() << " s and was stopped\n" << run.err;
  }
  // In the sanitizer build, any report from the program fails the test.
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
    if (run.err.find(report) != std::string::npos) ADD_FAILURE() << "sanitizer report from " << command << ":\n" << run.err;
  }
  return run;
}

int runKavrin(const std::vector<std::string>& args, const fs::path& workDir, std::string* stdoutText,
              std::string* stderrText, const LocaleVariables& locale) {
  Launch launch = kavrinLaunch(args, workDir);
  launch.locale = locale;
  const ChildRun run = runKavrin(launch);
  if (stdoutText) *stdoutText = run.out;
  if (stderrText) *stderrText = run.err;
  return run.exitCode;
}

int runExport(const std::vector<std::string>& args, const fs::path& workDir, std::string* err) {
  std::vector<std::string> all = {"--export"};
  all.insert(all.end(), args.begin(), args.end());
  return runKavrin(all, workDir, nullptr, err);
}

// Expects one JSON document on each line of the output and skips empty lines; a line that is not
// JSON makes parse() throw.
ReplayResult replayResult(const ChildRun& run) {
  ReplayResult result;
  result.exitCode = run.exitCode;
  result.stdoutText = run.out;
  result.stderrText = run.err;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) result.states.push_back(nlohmann::json::parse(line));
  }
  return result;
}

ReplayResult runReplay(const std::string& script, const fs::path& workDir) {
  return runReplayWith({}, script, workDir);
}

ReplayResult runReplayWith(const std::vector<std::string>& options, const std::string& script, const fs::path& workDir) {
  // Must live until the run has ended, since its destructor removes the script the program reads.
  TempDir scriptDir;
  const std::string scriptPath = scriptDir.file("script.replay");
  writeFile(scriptPath, script);
  std::vector<std::string> args = options;
  args.push_back("--replay");
  args.push_back(scriptPath);
  return replayResult(runKavrin(kavrinLaunch(args, workDir)));
}

namespace {

// The system's temporary folder, or /tmp where its path holds what LD_PRELOAD
// cannot carry.
fs::path preloadableFolder() {
  const fs::path temporary = fs::temp_directory_path();
  return temporary.string().find_first_of(" \t\n:") == std::string::npos ? temporary : fs::path("/tmp");
}

}  // namespace

// Works on a copy of the library, because blanks and colons separate entries in LD_PRELOAD and the
// build folder's path may hold them. The marker is only named here; the file appears when the
// library writes to it.
PreloadedLibrary::PreloadedLibrary(const std::string& builtName) : dir(preloadableFolder()), name(builtName) {
  path = dir.file(builtName);
  marker = dir.file("marker");
  fs::copy_file(builtFile(builtName), path);
}

std::vector<std::pair<std::string, std::string>> PreloadedLibrary::environment() const {
  // The sanitizer's runtime then comes after the preloaded library.
  std::string asan = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  return {{"LD_PRELOAD", path}, {"KAVRIN_PRELOAD_MARKER", marker}, {"ASAN_OPTIONS", asan}};
}

// Returns an empty string when the library took effect, otherwise the reason it did not.
std::string PreloadedLibrary::whyNoEffect(bool faultExpected) {
  const std::string said = fs::exists(marker) ? readFile(marker) : "";
  // Removed after reading, so the next call judges only the runs made in between.
  fs::remove(marker);
  if (said.find(": loaded\n") == std::string::npos) {
    return "the fault library " + name + " was not loaded into kavrin (LD_PRELOAD=" + path + ")";
  }
  if (faultExpected && said.find(": fault ") == std::string::npos) {
    return "the fault library " + name + " was loaded but made no fault";
  }
  return "";
}

// Puts the settings into this process's own environment, from which programs started during the
// object's lifetime inherit them. Count 100, size 4 and skip 2 become "100 4 2".
FailingCalloc::FailingCalloc(std::size_t count, std::size_t size, int skip) : library(KAVRIN_FAIL_CALLOC_LIBRARY) {
  const std::string setting = std::to_string(count) + " " + std::to_string(size) + " " + std::to_string(skip);
  settings.push_back(std::make_unique<ScopedEnv>("KAVRIN_FAIL_CALLOC", setting.c_str()));
  for (const auto& [name, value] : library.environment()) {
    settings.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.c_str()));
  }
}

// The check comes at the end of the object's life, so a test that never provoked the fault fails
// here.
FailingCalloc::~FailingCalloc() {
  const std::string problem = library.whyNoEffect(true);
  if (!problem.empty()) ADD_FAILURE() << problem;
  // Restored in the reverse order of setting.
  while (!settings.empty()) settings.pop_back();
}
