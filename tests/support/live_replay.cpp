/*
 * Starts the program on two pipes and talks with it in turns. The constructor keeps the write end
 * of one as script and the read end of the other as dumps; run() writes lines and reads until a
 * newline arrives; finish() closes the script and waits. Bytes read past that newline stay in
 * unread, where the next run() looks first. run() needs an open script, so it cannot follow
 * finish().
 */
#include "support/live_replay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/test_support.h"

LiveReplay::LiveReplay(const std::filesystem::path& workDir, const std::string& errPath) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Launch launch = kavrinLaunch({"--replay", "-"}, workDir);
  std::string asan = "allocator_may_return_null=1";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  launch.env.emplace_back("ASAN_OPTIONS", asan);
  if (err >= 0) pid = startProgram(launch, in[0], out[1], err);
  if (err >= 0) close(err);
  // While this process held a copy of out[1], read() in run() would never report the end of the
  // output.
  close(in[0]);
  close(out[1]);
  // A program that ended early must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  script = fdopen(in[1], "w");
  dumps = out[0];
}

LiveReplay::~LiveReplay() {
  if (script) std::fclose(script);
  if (dumps >= 0) close(dumps);
  stopProcess(pid);
}

nlohmann::json LiveReplay::run(const std::string& lines) {
  std::fputs((lines + "state\n").c_str(), script);
  std::fflush(script);
  // One deadline for the whole wait, so output that arrives in pieces does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + kKavrinRunLimit;
  size_t end = unread.find('\n');
  while (end == std::string::npos && dumps >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd stream{dumps, POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&stream, 1, static_cast<int>(left.count())) : 0;
    if (ready == 0) {
      ADD_FAILURE() << "kavrin --replay - sent no state within " << kKavrinRunLimit.count() << " s after:\n" << lines;
      return {};
    }
    if (ready < 0) continue;  // interrupted
    char buffer[65536];
    const ssize_t n = read(dumps, buffer, sizeof buffer);
    if (n == 0) break;  // the program has ended
    if (n > 0) unread.append(buffer, static_cast<size_t>(n));
    end = unread.find('\n');
  }
  if (end == std::string::npos) return {};
  const std::string line = unread.substr(0, end);
  unread.erase(0, end + 1);
  return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
}

int LiveReplay::finish() {
  // Closing comes before the wait: it ends the program's input.
  std::fclose(script);
  script = nullptr;
  const int code = waitForExit(pid, kKavrinRunLimit);
  // waitForExit() sets pid to -1 once the process is gone, so a positive pid means the limit ran
  // out.
  if (pid > 0) {
    ADD_FAILURE() << "kavrin --replay - did not end within " << kKavrinRunLimit.count() << " s after its script closed";
    stopProcess(pid);
  }
  return code;
}
