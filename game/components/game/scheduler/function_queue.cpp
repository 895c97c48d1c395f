#include "components/game/scheduler/function_queue.h"

namespace vorthune {

struct FunctionQueue::Pass {
  uint64_t generation = 0;
  size_t next = 0;
  engine::Completer<void> done;
};

FunctionQueue::FunctionQueue() : _self(std::make_shared<FunctionQueue*>(this)) {}

FunctionQueue::~FunctionQueue() { *_self = nullptr; }

engine::Future<void> FunctionQueue::execute() {
  _cancelled = false;
  _running = true;
  auto pass = std::make_shared<Pass>();
  pass->generation = ++_generation;
  auto result = pass->done.future();
  advance(pass);
  return result;
}

void FunctionQueue::cancel() {
  _cancelled = true;
  _running = false;
  ++_generation;
}

void FunctionQueue::clear() {
  cancel();
  _tasks.clear();
}

bool FunctionQueue::current(const Pass& pass) const {
  return pass.generation == _generation && !_cancelled;
}

void FunctionQueue::finish(const std::shared_ptr<Pass>& pass, std::exception_ptr error) {
  // A stale pass leaves the flag to the pass (or cancel) that replaced it.
  if (pass->generation == _generation) _running = false;
  if (pass->done.isCompleted()) return;
  if (error) pass->done.completeError(error);
  else pass->done.complete();
}

void FunctionQueue::advance(const std::shared_ptr<Pass>& pass) {
  // The length is read before every task: steps enqueued during a pass run in it.
  while (current(*pass) && pass->next < _tasks.size()) {
    engine::Future<void> step;
    try {
      // Copy the function: the step may clear the list it came from.
      auto run = _tasks[pass->next].run;
      ++pass->next;
      step = run ? run() : engine::Future<void>::value();
    } catch (...) {
      finish(pass, std::current_exception());
      return;
    }
    if (!step.valid()) continue;
    if (step.isReady()) {
      if (step.hasError()) {
        finish(pass, step.exception());
        return;
      }
      continue;
    }
    std::weak_ptr<FunctionQueue*> self = _self;
    step.onComplete([self, pass, step] {
      auto alive = self.lock();
      FunctionQueue* q = alive ? *alive : nullptr;
      if (!q) {
        if (!pass->done.isCompleted()) pass->done.complete();
        return;
      }
      if (step.hasError() && q->current(*pass)) {
        q->finish(pass, step.exception());
        return;
      }
      q->advance(pass);
    });
    return;
  }
  finish(pass, nullptr);
}

}  // namespace vorthune
