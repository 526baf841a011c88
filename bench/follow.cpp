// Following a 2048 x 2048 PNG sheet: the time from a change of its file to the
// new pixels presented, with frames paced at 60 Hz as the display paces them;
// the reload's decode against loading the same file as a dropped sheet does;
// and the CPU of 10 s of idle following against 10 s without following.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "bench_support.h"
#include "kit/kit.h"
#include "sheet/follow.h"

namespace {

constexpr int kSide = 2048;
constexpr int kRuns = 7;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kIdleSeconds = 10.0;

// One frame, then the rest of its 1/60 s waited out as vsync would.
double pacedFrame(double& nextFrameAt) {
  const double start = nowMs();
  loopPass();
  const double spent = nowMs() - start;
  nextFrameAt += kFrameMs;
  const double wait = nextFrameAt - nowMs();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
  if (nextFrameAt < nowMs()) nextFrameAt = nowMs();
  return spent;
}

void copyInPlace(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Loading the file as a dropped sheet is loaded, measured as bench/intake
// measures it: in a fresh process of its own, whose memory is new to it as
// the memory of a reload is.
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
  if (!measured) std::exit(2);
  return spent;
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
  startFollowing(FollowOptions{});
  if (programStart() != 0) return 2;
  headlessQueueDrop({sheet});
  runFrames(3);  // taken; ConfirmScreen takes any image of the followed file
  if (app.screen != ConfirmScreen) return 2;

  std::vector<double> changeToShown, reloadFrame, intake, plainFrame;
  double nextFrameAt = nowMs();
  for (int run = 0; run < kRuns; ++run) {
    for (int i = 0; i < 5; ++i) plainFrame.push_back(pacedFrame(nextFrameAt));
    const int reloads = app.follow.reloads;
    copyInPlace(versions[(run + 1) % 2], sheet);
    const double changed = nowMs();
    double lastFrame = 0;
    for (int frames = 0; app.follow.reloads == reloads && frames < 120; ++frames) lastFrame = pacedFrame(nextFrameAt);
    if (app.follow.reloads == reloads) return 2;
    // The reload's frame ends with the new pixels presented.
    changeToShown.push_back(nowMs() - changed);
    reloadFrame.push_back(lastFrame);
    intake.push_back(intakeInChildMs(sheet));
  }
  // The reload's own cost: its frame less a frame without one.
  const double frameMs = percentile(plainFrame, 0.5);
  const double reloadMs = percentile(reloadFrame, 0.5) - frameMs;
  const double intakeMs = percentile(intake, 0.5);
  printFigure("follow.change_to_shown", percentile(changeToShown, 0.5), "ms");
  printFigure("follow.change_to_shown_max", percentile(changeToShown, 1.0), "ms");
  printFigure("follow.frame", frameMs, "ms");
  printFigure("follow.reload", reloadMs, "ms");
  printFigure("follow.intake_load", intakeMs, "ms");
  printFigure("follow.reload_vs_intake", reloadMs / intakeMs, "x");

  // One look at the file per frame.
  struct stat info {};
  const double statStart = nowMs();
  for (int i = 0; i < 100000; ++i) stat(sheet.c_str(), &info);
  printFigure("follow.stat_per_frame", (nowMs() - statStart) * 1000.0 / 100000, "us");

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
