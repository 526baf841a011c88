#include "sheet/background_read.h"

#include <atomic>
#include <thread>

#include "kit/threads.h"

namespace {

// The worker writes the result and then sets finished; the main thread looks
// at nothing else until finished is set or the worker is joined. A worker
// that has finished may still be on its way out (at its lower priority that
// can take a while on a busy machine), so it is joined only when the next read
// starts, or at the end, never in the frame that takes its result.
struct BackgroundRead {
  std::thread worker;
  std::atomic<bool> finished{false};
  bool started = false;  // started and its result not yet taken
  FinishedRead result;
  ~BackgroundRead() { joinWorker(); }
  void joinWorker() {
    if (worker.joinable()) worker.join();
  }
};
BackgroundRead running;

void decodeRunningRead() {
  FinishedRead& result = running.result;
  result.decoded = kitDecodeImageFile(result.path.c_str(), &result.image) == 0;
  running.finished.store(true, std::memory_order_release);
}

void readOnWorker(void*) {
  kitYieldToFrameLoop();
  decodeRunningRead();
}

}  // namespace

void startBackgroundRead(const std::string& path) {
  running.joinWorker();
  running.result = FinishedRead{path, false, KitDecodedImage{}};
  running.finished.store(false, std::memory_order_relaxed);
  running.started = true;
  // Where no worker can be had, the frame decodes the file itself.
  if (!startThread(running.worker, readOnWorker, nullptr)) decodeRunningRead();
}

bool backgroundReadRunning() { return running.started; }

bool backgroundReadFinished() { return running.started && running.finished.load(std::memory_order_acquire); }

FinishedRead takeBackgroundRead() {
  if (!running.finished.load(std::memory_order_acquire)) running.joinWorker();
  running.started = false;
  FinishedRead result = std::move(running.result);
  running.result = FinishedRead{};
  return result;
}

void abandonBackgroundRead() {
  if (backgroundReadRunning()) {
    FinishedRead result = takeBackgroundRead();
    kitFreeDecodedImage(&result.image);
  }
  running.joinWorker();
}
