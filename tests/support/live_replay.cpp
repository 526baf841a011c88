#include "support/live_replay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/test_support.h"

LiveReplay::LiveReplay(const std::filesystem::path& workDir, const std::string& errPath) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (chdir(workDir.c_str()) != 0 || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
    std::string asan = "allocator_may_return_null=1";
    if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    pinLocale(kPinnedLocale);
    execl(KAVRIN_BINARY, KAVRIN_BINARY, "--replay", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // A program that ended early must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  script = fdopen(in[1], "w");
  dumps = fdopen(out[0], "r");
}

LiveReplay::~LiveReplay() {
  if (script) std::fclose(script);
  if (dumps) std::fclose(dumps);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

nlohmann::json LiveReplay::run(const std::string& lines) {
  std::fputs((lines + "state\n").c_str(), script);
  std::fflush(script);
  std::string line;
  for (int c = std::fgetc(dumps); c != EOF && c != '\n'; c = std::fgetc(dumps)) line += static_cast<char>(c);
  return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
}

int LiveReplay::finish() {
  std::fclose(script);
  script = nullptr;
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
