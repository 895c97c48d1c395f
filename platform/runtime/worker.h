#pragma once
// The one background worker. Jobs run in order on its thread; results come
// back on the executor that submitted them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runtime/future.h"

namespace engine {

class BackgroundWorker {
 public:
  BackgroundWorker();
  ~BackgroundWorker();
  static BackgroundWorker& instance();

  // `job` runs on the worker thread and must not touch main-thread state.
  template <class T>
  Future<T> run(std::function<T()> job) {
    Completer<T> c;
    Executor& ex = Executor::current();
    // Counted as outside work until the answer is posted: an idle test
    // executor then means the job is done, and none is left to post into an
    // executor that a finished test has destroyed.
    ex.beginOutsideWork();
    enqueue([job = std::move(job), c, home = ex.handle()]() mutable {
      auto result = std::make_shared<std::optional<detail::Stored<T>>>();
      std::exception_ptr err;
      try {
        if constexpr (std::is_void_v<T>) { job(); result->emplace(); }
        else result->emplace(job());
      } catch (...) {
        err = std::current_exception();
      }
      // The completer goes with the answer: the last of it is dropped on the
      // home thread, never here, so no waiter can be resumed or freed here.
      home.post([c = std::move(c), result, err]() {
        if (err) c.completeError(err);
        else if constexpr (std::is_void_v<T>) c.complete();
        else c.complete(std::move(**result));
      });
      home.endOutsideWork();
    });
    return c.future();
  }

 private:
  void enqueue(std::function<void()> job);
  void loop();
  std::mutex _m;
  std::condition_variable _cv;
  std::deque<std::function<void()>> _jobs;
  bool _stop = false;
  std::thread _thread;
};

}  // namespace engine
