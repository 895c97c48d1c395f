/*
 * Runs queued jobs one at a time, in order, on a thread that sleeps while there are none.
 */
#include "platform/runtime/worker.h"

namespace engine {

BackgroundWorker::BackgroundWorker() : _thread([this] { loop(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard<std::mutex> lock(_m);
    _stop = true;
  }
  _cv.notify_all();
  if (_thread.joinable()) _thread.join();
}

BackgroundWorker& BackgroundWorker::instance() {
  static BackgroundWorker worker;
  return worker;
}

void BackgroundWorker::enqueue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(_m);
    _jobs.push_back(std::move(job));
  }
  _cv.notify_one();
}

void BackgroundWorker::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(_m);
      _cv.wait(lock, [this] { return _stop || !_jobs.empty(); });
      // A stop alone doesn't end the loop: jobs still queued are run first, and the destructor's
      // join waits for them.
      if (_jobs.empty()) return;
      job = std::move(_jobs.front());
      _jobs.pop_front();
    }
    // Run unlocked, so that a job can itself enqueue another.
    job();
  }
}

}  // namespace engine
