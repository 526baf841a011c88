#include "sheet/background_read.h"

#include <atomic>
#include <thread>

namespace {

// The worker writes path's result and then sets finished; the main thread
// looks at nothing else until finished is set or the worker is joined.
struct BackgroundRead {
  std::thread worker;
  std::atomic<bool> finished{false};
  FinishedRead result;
};
BackgroundRead running;

}  // namespace

void startBackgroundRead(const std::string& path) {
  running.result = FinishedRead{path, false, KitDecodedImage{}};
  running.finished.store(false, std::memory_order_relaxed);
  running.worker = std::thread([] {
    kitYieldToFrameLoop();
    FinishedRead& result = running.result;
    result.decoded = kitDecodeImageFile(result.path.c_str(), &result.image) == 0;
    running.finished.store(true, std::memory_order_release);
  });
}

bool backgroundReadRunning() { return running.worker.joinable(); }

bool backgroundReadFinished() {
  return running.worker.joinable() && running.finished.load(std::memory_order_acquire);
}

FinishedRead takeBackgroundRead() {
  running.worker.join();
  FinishedRead result = running.result;
  running.result = FinishedRead{};
  return result;
}

void abandonBackgroundRead() {
  if (!backgroundReadRunning()) return;
  FinishedRead result = takeBackgroundRead();
  kitFreeDecodedImage(&result.image);
}
