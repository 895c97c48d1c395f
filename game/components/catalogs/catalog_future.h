#pragma once
// A catalogue loader's one-shot result as the engine's future, for the
// screens and worlds that wait on a load from a coroutine.
#include "imports/async.h"
#include "platform/runtime/future.h"

namespace vorthune {

inline engine::Future<void> catalogLoaded(Async<void> load) {
  engine::Completer<void> done;
  load.then([done, load] {
    if (load.failed()) done.completeError(load.error());
    else done.complete();
  });
  return done.future();
}

}  // namespace vorthune
