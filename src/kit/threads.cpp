#include "kit/threads.h"

#include <system_error>

// std::thread says that the system refused a thread only by throwing: this is
// the one place that hears it, and the callers see a plain result.
bool startThread(std::thread& thread, void (*work)(void*), void* argument) {
  try {
    thread = std::thread(work, argument);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}
