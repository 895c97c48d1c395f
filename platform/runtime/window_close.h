#pragma once
// Work the game wants done before its window goes away, a save as a rule.
// The window's close asks `run` and closes once it completes: when every
// hook is done or when the bound has passed, whichever comes first, so a
// hung hook never keeps a window the player closed on screen.
#include <functional>
#include <map>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace engine {

class WindowCloseHooks {
 public:
  static constexpr Duration kBound = milliseconds(2000);
  using Hook = std::function<Future<void>()>;

  // A hook stays until removed; the id is never 0.
  static int add(Hook hook);
  static void remove(int id);
  static bool empty() { return hooks().empty(); }
  // Starts every hook once (a hook that throws or fails counts as done) and
  // completes within `bound` on the current executor's clock. A second call
  // while one runs shares its future.
  static Future<void> run(Duration bound = kBound);
  static bool running() { return runningFlag(); }

 private:
  static std::map<int, Hook>& hooks();
  static bool& runningFlag();
};

}  // namespace engine
