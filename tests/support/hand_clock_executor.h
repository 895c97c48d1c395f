#pragma once
// An executor whose clock only the caller moves and whose timers never run
// by themselves: a stalled timer (a suspended program) is just a long step.
#include "platform/runtime/executor.h"

namespace vorthune::testsupport {

class HandClockExecutor final : public engine::Executor {
 public:
  HandClockExecutor() : _previous(currentOrNull()) { setCurrent(this); }
  ~HandClockExecutor() override {
    if (currentOrNull() == this) setCurrent(_previous);
  }
  engine::Duration now() const override { return time; }

  engine::Duration time{0};

 private:
  engine::Executor* _previous;
};

}  // namespace vorthune::testsupport
