#pragma once
// Drives real loopback sockets under a virtual executor: the clock moves a
// millisecond at a time (the sockets are polled on its timers) with a short
// real pause for the kernel, until the condition holds or ten real seconds
// have passed.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/runtime/executor.h"

namespace sockettest {

inline bool pumpUntil(engine::VirtualExecutor& ex, const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    ex.advanceMs(1);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// A few rounds more, for what should not happen to get its chance.
inline void pumpFor(engine::VirtualExecutor& ex, int rounds = 40) {
  for (int i = 0; i < rounds; ++i) {
    ex.advanceMs(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace sockettest
