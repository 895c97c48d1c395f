/*
 * Keeps hooks in a process-wide map and, on a run, starts a copy of them against one timer. The
 * last hook to finish or the timer, whichever is first, completes the run, and a call made
 * meanwhile gets a future chained to it.
 */
#include "platform/runtime/window_close.h"

#include <memory>
#include <vector>

namespace engine {

std::map<int, WindowCloseHooks::Hook>& WindowCloseHooks::hooks() {
  static std::map<int, Hook> h;
  return h;
}

bool& WindowCloseHooks::runningFlag() {
  static bool r = false;
  return r;
}

int WindowCloseHooks::add(Hook hook) {
  static int next = 0;
  const int id = ++next;
  hooks()[id] = std::move(hook);
  return id;
}

void WindowCloseHooks::remove(int id) { hooks().erase(id); }

namespace {
struct WindowCloseRun {
  Completer<void> done;
  size_t left = 0;
  Timer bound;
  void finish() {
    // Both the timer and the last hook can get here; the later one does nothing.
    if (done.isCompleted()) return;
    bound.cancel();
    done.complete();
  }
};
Future<void>& windowCloseCurrent() {
  static Future<void> f;
  return f;
}
}  // namespace

Future<void> WindowCloseHooks::run(Duration bound) {
  if (runningFlag()) return windowCloseCurrent().then([] {});
  auto r = std::make_shared<WindowCloseRun>();
  runningFlag() = true;
  // The flag drops before anyone waiting on the run resumes.
  Future<void> result = r->done.future().then([] { runningFlag() = false; });
  windowCloseCurrent() = result;
  // Copied: a hook may add or remove hooks while it runs.
  std::vector<Hook> todo;
  for (const auto& [id, h] : hooks())
    if (h) todo.push_back(h);
  if (todo.empty()) {
    r->finish();
    return result.then([] {});
  }
  // The full count is set before any hook starts, so one that finishes at once can't end the run
  // early.
  r->left = todo.size();
  // Weak, because the run owns the timer: a strong pointer in its callback could form a cycle.
  std::weak_ptr<WindowCloseRun> weak = r;
  r->bound = Executor::current().addTimer(bound, [weak] {
    if (auto s = weak.lock()) s->finish();
  });
  for (auto& h : todo) {
    Future<void> f;
    try {
      f = h();
    } catch (...) {
      f = Future<void>::value();
    }
    if (!f.valid()) f = Future<void>::value();
    f.onComplete([r] {
      if (r->left > 0 && --r->left == 0) r->finish();
    });
  }
  return result.then([] {});
}

}  // namespace engine
