#pragma once
// The loader pattern every catalogue follows: a loaded flag and one shared
// in-flight load. `load` completes at once when loaded, joins the running load
// when there is one, and otherwise starts one; the in-flight handle is cleared
// when that load ends, with or without success, so a later call retries.
#include <functional>
#include <string>

#include "imports/async.h"
#include "core/error_text.h"

namespace vorthune {

class CatalogLoadGuard {
 public:
  bool loaded() const { return _loaded; }
  void setLoaded(bool v) { _loaded = v; }
  bool inFlight() const { return _inflight.valid(); }

  Async<void> load(const std::function<Async<void>()>& start) {
    if (_loaded) return Async<void>::ready();
    if (_inflight.valid()) return _inflight;
    Async<void> task = start();
    if (!task.isDone()) {
      _inflight = task;
      // Registered before any waiter can join, so waiters that retry from their
      // continuation already see the load as ended.
      task.then([this] { _inflight = {}; });
    }
    return task;
  }

  // Why the last load did not set the flag (empty after a success).
  const std::string& lastError() const { return _lastError; }
  void setLastError(std::string e) { _lastError = std::move(e); }

  void reset() {
    _loaded = false;
    _inflight = {};
    _lastError.clear();
  }

 private:
  bool _loaded = false;
  Async<void> _inflight;
  std::string _lastError;
};

}  // namespace vorthune
