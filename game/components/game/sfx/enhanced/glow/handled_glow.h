#pragma once
// A hosted glow its owner holds by handle: `stop` ends it at once, and the
// owner reads `done` (ended, stopped or let go by the lighting) to paint its
// own picture again.
#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"

namespace vorthune {

class HandledGlowFx : public GlowFx, public GlowHandle {
 public:
  void stop() override { _stopped = true; }
  bool done() const override { return GlowFx::done(); }

 protected:
  bool _stopped = false;
};

}  // namespace vorthune
