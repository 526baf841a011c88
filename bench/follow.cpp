// Following a 2048 x 2048 PNG sheet, with frames paced at 60 Hz as the display
// paces them: the time from the editor's last step (its close of the file
// written in place, or its rename of a finished file over it) to the new
// pixels presented, and the longest time between two presented frames
// meanwhile; the same for a change only the per-frame look sees (watching
// off, as KAVRIN_FOLLOW_POLL=1 makes it). Beside them, what the machine's load
// alone does: the longest interval without a reload, and the longest a
// frame's own work took with and without one. Then the decode alone against
// loading the same file as a dropped sheet does; one look at the file and at
// the watch; and the CPU of 10 s of idle following against 10 s without.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "bench_support.h"
#include "kit/file_watch.h"
#include "kit/kit.h"
#include "model/app_state.h"
#include "sheet/follow.h"

namespace {

constexpr int kSide = 2048;
constexpr int kRuns = 7;
// A bound only: on a busy machine the decode, which gives way to the frames,
// can take seconds.
constexpr int kMaxFramesPerReload = 600;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kIdleSeconds = 10.0;

// The longest a frame's own work took (input to present), apart from the
// wait for its turn: during reloads, and without.
double longestWorkDuringReload = 0;
double longestPlainWork = 0;
double lastFrameWork = 0;

// One frame, then the rest of its 1/60 s waited out as vsync would; answers
// when the frame was presented.
double pacedFrame(double& nextFrameAt) {
  const double start = nowMs();
  loopPass();
  const double presented = nowMs();
  lastFrameWork = presented - start;
  nextFrameAt += kFrameMs;
  const double wait = nextFrameAt - nowMs();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
  if (nextFrameAt < nowMs()) nextFrameAt = nowMs();
  return presented;
}

void copyInPlace(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

struct ReloadTimes {
  std::vector<double> changeToShown;
  std::vector<double> longestInterval;  // between two presented frames, from the last before the change on
};

// The longest time between two presented frames without a reload: what this
// machine's load alone does to the frames.
double longestPlainInterval = 0;

// Paced frames until the change made by change() (which answers when its last
// step ended) is shown; false when it never is.
bool timeReload(const std::function<double()>& change, double& nextFrameAt, ReloadTimes& times) {
  double presented = pacedFrame(nextFrameAt);
  for (int i = 0; i < 5; ++i) {
    const double next = pacedFrame(nextFrameAt);
    longestPlainInterval = std::max(longestPlainInterval, next - presented);
    longestPlainWork = std::max(longestPlainWork, lastFrameWork);
    presented = next;
  }
  const int reloads = app.follow.reloads;
  const double changed = change();
  double longest = 0;
  for (int frames = 0; app.follow.reloads == reloads; ++frames) {
    if (frames == kMaxFramesPerReload) return false;
    const double next = pacedFrame(nextFrameAt);
    longest = std::max(longest, next - presented);
    longestWorkDuringReload = std::max(longestWorkDuringReload, lastFrameWork);
    presented = next;
  }
  times.changeToShown.push_back(presented - changed);
  times.longestInterval.push_back(longest);
  return true;
}

void printTimes(const std::string& prefix, const ReloadTimes& times) {
  printFigure((prefix + "change_to_shown").c_str(), percentile(times.changeToShown, 0.5), "ms");
  printFigure((prefix + "change_to_shown_max").c_str(), percentile(times.changeToShown, 1.0), "ms");
  printFigure((prefix + "longest_frame_interval").c_str(), percentile(times.longestInterval, 1.0), "ms");
}

// Loading the file as a dropped sheet is loaded, measured as bench/intake
// measures it: in a fresh process of its own.
double intakeInChildMs(const std::string& path) {
  double spent = 0;
  const bool measured = runInChild(
      [&] {
        kitEnd();
        kitUseHeadless();
        if (kitStart() != 0) _exit(2);
        const double start = nowMs();
        int graphic = kitLoadGraphic(path.c_str());
        int pixelImage = kitLoadPixelImage(path.c_str());
        if (graphic == -1 || pixelImage == -1) _exit(2);
        return nowMs() - start;
      },
      spent);
  return measured ? spent : -1;
}

// The decode a reload runs on its worker, alone.
double decodeMs(const std::string& path) {
  const double start = nowMs();
  KitDecodedImage image;
  const bool decoded = kitDecodeImageFile(path.c_str(), &image) == 0;
  const double spent = nowMs() - start;
  kitFreeDecodedImage(&image);
  return decoded ? spent : -1;
}

// CPU per wall time over kIdleSeconds of paced frames, in percent of one core.
double idleCpuPercent() {
  double nextFrameAt = nowMs();
  const double cpuStart = cpuMs(RUSAGE_SELF);
  const double wallStart = nowMs();
  while (nowMs() - wallStart < kIdleSeconds * 1000.0) pacedFrame(nextFrameAt);
  return (cpuMs(RUSAGE_SELF) - cpuStart) / (nowMs() - wallStart) * 100.0;
}

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kavrin-bench-follow-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string sheet = (dir / "sheet.png").string();
  const std::string temporary = (dir / "sheet.png.tmp").string();
  const std::string versions[2] = {(dir / "a.png").string(), (dir / "b.png").string()};
  // Gradients with some structure: compresses like a real sheet, not like noise.
  for (std::uint32_t v = 0; v < 2; ++v) {
    writeBenchPng(versions[v], kSide, kSide, [v](int x, int y) {
      return 0xFF000000u | ((x ^ y ^ v * 85) & 0xFF) << 16 | ((x * 3 + y) & 0xFF) << 8 | ((x / 16 + y / 16) & 0xFF);
    });
  }
  copyInPlace(versions[0], sheet);

  app = AppState{};
  kitUseHeadless();
  // Frames go on while the file is read, as in the window.
  startFollowing(FollowOptions{});
  if (programStart() != 0) return 2;
  const auto fail = [&] {
    programShutdown();
    std::filesystem::remove_all(dir);
    return 2;
  };
  headlessQueueDrop({sheet});
  runFrames(3);  // taken; ConfirmScreen takes any image of the followed file
  if (app.screen != ConfirmScreen) return fail();

  int version = 0;
  const auto nextVersion = [&] { return versions[++version % 2]; };
  const auto writtenInPlace = [&] {
    copyInPlace(nextVersion(), sheet);
    return nowMs();
  };
  const auto renamedOver = [&] {
    copyInPlace(nextVersion(), temporary);
    std::filesystem::rename(temporary, sheet);
    return nowMs();
  };
  ReloadTimes warmUp, inPlace, renamed, lookedAt;
  std::vector<double> decode, intake;
  double nextFrameAt = nowMs();
  // The first reloads meet memory new to the process; later ones, as in a
  // session of saves, reuse what the sheet before them gave back.
  if (!timeReload(writtenInPlace, nextFrameAt, warmUp) || !timeReload(renamedOver, nextFrameAt, warmUp)) {
    return fail();
  }
  for (int run = 0; run < kRuns; ++run) {
    if (!timeReload(writtenInPlace, nextFrameAt, inPlace) || !timeReload(renamedOver, nextFrameAt, renamed)) {
      return fail();
    }
    decode.push_back(decodeMs(sheet));
    if (decode.back() < 0) return fail();
  }
  // The fallback: no watch, only the look at the file each frame.
  stopWatchingFile();
  for (int run = 0; run < kRuns; ++run) {
    if (!timeReload(writtenInPlace, nextFrameAt, lookedAt)) return fail();
  }
  // After the reloads: a child process leaves this one's memory to be copied
  // on its next write, which would slow the reloads after it.
  for (int run = 0; run < kRuns; ++run) {
    intake.push_back(intakeInChildMs(sheet));
    if (intake.back() < 0) return fail();
  }
  printTimes("follow.", inPlace);
  printTimes("follow.rename.", renamed);
  printTimes("follow.poll.", lookedAt);
  printFigure("follow.longest_frame_interval_without_reload", longestPlainInterval, "ms");
  printFigure("follow.longest_frame_work", longestWorkDuringReload, "ms");
  printFigure("follow.longest_frame_work_without_reload", longestPlainWork, "ms");
  const double decodeMedian = percentile(decode, 0.5);
  const double intakeMedian = percentile(intake, 0.5);
  printFigure("follow.reload", decodeMedian, "ms");
  printFigure("follow.change_to_shown_over_reload", percentile(inPlace.changeToShown, 0.5) - decodeMedian, "ms");
  printFigure("follow.intake_load", intakeMedian, "ms");
  printFigure("follow.reload_vs_intake", decodeMedian / intakeMedian, "x");

  // One look at the file per frame, and one at the watch with nothing waiting.
  struct stat info {};
  const double statStart = nowMs();
  for (int i = 0; i < 100000; ++i) stat(sheet.c_str(), &info);
  const double statUs = (nowMs() - statStart) * 1000.0 / 100000;
  if (!watchFile(sheet.c_str()).ok()) return fail();
  const double watchStart = nowMs();
  for (int i = 0; i < 100000; ++i) static_cast<void>(watchedFileCompleted());
  const double watchUs = (nowMs() - watchStart) * 1000.0 / 100000;
  printFigure("follow.stat_per_frame", statUs, "us");
  printFigure("follow.watch_look_per_frame", watchUs, "us");
  // Both looks 60 times a second: the idle cost of following, finer than the
  // processor times below can tell it.
  printFigure("follow.idle_cpu_of_looks", (statUs + watchUs) * 60 / 1e6 * 100, "%core");

  // Idle following, watching as the program does.
  const double following = idleCpuPercent();
  app.follow.active = 0;
  const double notFollowing = idleCpuPercent();
  printFigure("follow.idle_cpu_following", following, "%core");
  printFigure("follow.idle_cpu_not_following", notFollowing, "%core");
  printFigure("follow.idle_cpu_extra", following - notFollowing, "%core");

  programShutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
